// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { withStableIds } from './stableIds';
import { allTasks, lines, sectionTitled, taskWithText } from './testing/docShape';
import type { TodoDoc, TodoNode, TodoSection } from './todoDoc';
import { parseTodoDoc, serializeTodoDoc } from './todoText';

function reload(previous: TodoDoc, text: string): TodoDoc {
  return withStableIds(previous, parseTodoDoc(lines(text)));
}

describe('withStableIds', () => {
  it('keeps the ids of sections and lines that are still there', () => {
    const shown = parseTodoDoc(lines('intro⏎## A⏎- [ ] a⏎note⏎## B⏎- [ ] b'));
    const next = reload(shown, 'intro⏎changed⏎## A⏎- [ ] a⏎- [ ] fresh⏎note⏎## B⏎- [ ] b');
    expect(next.sections.map((s) => s.id)).toEqual(shown.sections.map((s) => s.id));
    expect(taskWithText(next, 'a').id).toBe(taskWithText(shown, 'a').id);
    expect(taskWithText(next, 'b').id).toBe(taskWithText(shown, 'b').id);
    expect(sectionTitled(next, 'A').nodes[2]!.id).toBe(sectionTitled(shown, 'A').nodes[1]!.id);
    const shownIds = new Set(allTasks(shown).map((t) => t.id));
    expect(shownIds.has(taskWithText(next, 'fresh').id)).toBe(false);
    expect(serializeTodoDoc(next)).toBe(
      lines('intro⏎changed⏎## A⏎- [ ] a⏎- [ ] fresh⏎note⏎## B⏎- [ ] b'),
    );
  });

  it('keeps the id of a task ticked elsewhere', () => {
    const shown = parseTodoDoc('## A\n- [ ] a');
    const next = reload(shown, '## A⏎- [x] a');
    expect(taskWithText(next, 'a')).toMatchObject({
      id: taskWithText(shown, 'a').id,
      checked: true,
    });
  });

  it.each([
    ['its text changed', '## A⏎- [ ] a!'],
    ['its indent changed', '## A⏎  - [ ] a'],
    ['it moved under another heading', '## A⏎## B⏎- [ ] a'],
    ['its heading changed', '## A!⏎- [ ] a'],
  ])('gives a task a fresh id when %s', (_, text) => {
    const shown = parseTodoDoc('## A\n- [ ] a');
    const next = reload(shown, text);
    expect(allTasks(next)[0]!.id).not.toBe(allTasks(shown)[0]!.id);
  });

  it('pairs sections with the same heading line in order', () => {
    const shown = parseTodoDoc(lines('## Same⏎- [ ] one⏎## Same⏎- [ ] two'));
    const next = reload(shown, '## Same⏎- [ ] one⏎## Same⏎- [ ] two⏎## Same');
    expect(next.sections.slice(0, 2).map((s) => s.id)).toEqual(shown.sections.map((s) => s.id));
    expect(shown.sections.map((s) => s.id)).not.toContain(next.sections[2]!.id);
  });

  it('gives the old id to the first of two equal task lines', () => {
    const shown = parseTodoDoc(lines('## A⏎- [ ] milk'));
    const next = reload(shown, '## A⏎- [ ] milk⏎- [ ] milk');
    const [first, second] = allTasks(next);
    expect(first!.id).toBe(allTasks(shown)[0]!.id);
    expect(second!.id).not.toBe(first!.id);
  });

  it('reuses the shown records that did not change', () => {
    const shown = parseTodoDoc(lines('## A⏎- [ ] a⏎## B⏎- [ ] b'));
    const next = reload(shown, '## A⏎- [ ] a⏎## B⏎- [x] b');
    expect(next.sections[0]).toBe(shown.sections[0]);
    expect(next.sections[1]).not.toBe(shown.sections[1]);
    expect(next.sections[1]!.nodes[0]).not.toBe(shown.sections[1]!.nodes[0]);
  });

  it('returns the shown document itself when the text is the same', () => {
    const shown = parseTodoDoc(lines('x⏎## A⏎- [ ] a⏎⏎## B'));
    expect(reload(shown, 'x⏎## A⏎- [ ] a⏎⏎## B')).toBe(shown);
  });

  it('does not mistake reordered lines for unchanged ones', () => {
    const shown = parseTodoDoc(lines('## A⏎- [ ] a⏎- [ ] b'));
    const next = reload(shown, '## A⏎- [ ] b⏎- [ ] a');
    expect(next).not.toBe(shown);
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎- [ ] b⏎- [ ] a'));
    expect(allTasks(next).map((t) => t.id)).toEqual(
      allTasks(shown)
        .map((t) => t.id)
        .reverse(),
    );
  });

  it('keeps the untitled section apart from titled ones', () => {
    const shown = parseTodoDoc(lines('- [ ] loose⏎## A'));
    const next = reload(shown, '## A⏎- [ ] loose');
    expect(next.sections[0]!.id).toBe(shown.sections[1]!.id);
    expect(allTasks(next)[0]!.id).not.toBe(allTasks(shown)[0]!.id);
  });
});

// The pairing rule written out plainly, quadratic and obvious: each new section or line takes
// the id of the first unused old one with the same key, lines only within paired sections.
function referenceIds(previous: TodoDoc, next: TodoDoc): string[] {
  const sectionKey = (s: TodoSection) => s.headingLine ?? '\0untitled';
  const nodeKey = (n: TodoNode) => (n.type === 'task' ? `t${n.indent}|${n.rawText}` : `r${n.line}`);
  const usedSections = new Set<TodoSection>();
  return next.sections.flatMap((section) => {
    const match = previous.sections.find(
      (old) => !usedSections.has(old) && sectionKey(old) === sectionKey(section),
    );
    if (!match) return [section.id, ...section.nodes.map((n) => n.id)];
    usedSections.add(match);
    const usedNodes = new Set<TodoNode>();
    return [
      match.id,
      ...section.nodes.map((node) => {
        const old = match.nodes.find((o) => !usedNodes.has(o) && nodeKey(o) === nodeKey(node));
        if (!old) return node.id;
        usedNodes.add(old);
        return old.id;
      }),
    ];
  });
}

const ids = (doc: TodoDoc) => doc.sections.flatMap((s) => [s.id, ...s.nodes.map((n) => n.id)]);

describe('withStableIds on any pair of texts', () => {
  const line = fc.constantFrom(
    '## A',
    '## B',
    '',
    'prose',
    '- [ ] a',
    '- [x] a',
    '  - [ ] a',
    '- [ ] b',
  );
  const text = fc.array(line, { maxLength: 14 }).map((ls) => ls.join('\n'));

  it('pairs sections and lines as the plain rule does', () => {
    fc.assert(
      fc.property(text, text, (before, after) => {
        const previous = parseTodoDoc(before);
        const next = parseTodoDoc(after);
        const result = withStableIds(previous, next);
        expect(ids(result)).toEqual(referenceIds(previous, next));
        expect(serializeTodoDoc(result)).toBe(after);
      }),
    );
  });

  it('pairs the lines of a text with an edited copy of it', () => {
    fc.assert(
      fc.property(text, fc.nat(), line, (before, at, inserted) => {
        const lines = before.split('\n');
        lines.splice(at % (lines.length + 1), 0, inserted);
        const previous = parseTodoDoc(before);
        const next = parseTodoDoc(lines.join('\n'));
        expect(ids(withStableIds(previous, next))).toEqual(referenceIds(previous, next));
      }),
    );
  });
});
