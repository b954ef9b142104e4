// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { FlatEntry } from './flatOrder';
import { applyFlatOrder } from './flatOrder';
import { lines, sectionTitled, taskWithText } from './testing/docShape';
import type { TodoDoc } from './todoDoc';
import { parseTodoDoc, serializeTodoDoc } from './todoText';

/**
 * Builds a flat order from a compact description: "#A" is the header of section A, "#" the
 * untitled section, anything else the task with that text; "?x" names nothing.
 */
function order(doc: TodoDoc, ...entries: string[]): FlatEntry[] {
  return entries.map((entry): FlatEntry => {
    if (entry === '?section') return { type: 'section', id: 'section-0' };
    if (entry === '?task') return { type: 'task', id: 'task-0' };
    if (entry.startsWith('#')) {
      const title = entry === '#' ? undefined : entry.slice(1);
      return { type: 'section', id: sectionTitled(doc, title).id };
    }
    return { type: 'task', id: taskWithText(doc, entry).id };
  });
}

const TWO = lines('## A⏎- [ ] a1⏎note⏎- [ ] a2⏎⏎## B⏎- [ ] b1⏎');

describe('applyFlatOrder', () => {
  it.each([
    ['a2 above a1', ['#A', 'a2', 'a1', '#B', 'b1'], '## A⏎- [ ] a2⏎- [ ] a1⏎note⏎⏎## B⏎- [ ] b1⏎'],
    [
      'a2 into B above b1',
      ['#A', 'a1', '#B', 'a2', 'b1'],
      '## A⏎- [ ] a1⏎note⏎⏎## B⏎- [ ] a2⏎- [ ] b1⏎',
    ],
    [
      'b1 to the end of A',
      ['#A', 'a1', 'a2', 'b1', '#B'],
      '## A⏎- [ ] a1⏎- [ ] a2⏎- [ ] b1⏎note⏎⏎## B⏎',
    ],
    [
      'nothing, which still gathers the tasks',
      ['#A', 'a1', 'a2', '#B', 'b1'],
      '## A⏎- [ ] a1⏎- [ ] a2⏎note⏎⏎## B⏎- [ ] b1⏎',
    ],
    [
      'a task above the first header',
      ['a2', '#A', 'a1', '#B', 'b1'],
      '## A⏎- [ ] a2⏎- [ ] a1⏎note⏎⏎## B⏎- [ ] b1⏎',
    ],
  ])('applies a drag of %s', (_, entries, expected) => {
    const doc = parseTodoDoc(TWO);
    expect(serializeTodoDoc(applyFlatOrder(doc, order(doc, ...entries)))).toBe(lines(expected));
  });

  it('puts a task dropped into a collapsed section before its hidden tasks', () => {
    const doc = parseTodoDoc(TWO);
    const next = applyFlatOrder(doc, order(doc, '#A', 'a1', '#B', 'a2'));
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎- [ ] a1⏎note⏎⏎## B⏎- [ ] a2⏎- [ ] b1⏎'));
  });

  it('keeps the tasks of a collapsed section that was left alone', () => {
    const doc = parseTodoDoc(TWO);
    const next = applyFlatOrder(doc, order(doc, '#A', 'a2', 'a1', '#B'));
    expect(next.sections[1]).toBe(doc.sections[1]);
  });

  it('places tasks into a section without tasks after its prose', () => {
    const doc = parseTodoDoc(lines('## A⏎- [ ] a⏎## B⏎Intro⏎⏎## C'));
    const next = applyFlatOrder(doc, order(doc, '#A', '#B', 'a', '#C'));
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎## B⏎Intro⏎- [ ] a⏎⏎## C'));
  });

  it('clears the indent only of tasks that changed section', () => {
    const doc = parseTodoDoc(lines('## A⏎  - [ ] a1⏎\t- [x] a2⏎## B⏎  - [ ] b1'));
    const next = applyFlatOrder(doc, order(doc, '#A', 'a2', 'b1', 'a1', '#B'));
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎\t- [x] a2⏎- [ ] b1⏎  - [ ] a1⏎## B'));
    expect(next.sections[0]!.nodes[0]).toBe(doc.sections[0]!.nodes[1]);
  });

  it('reorders the tasks of the untitled section', () => {
    const doc = parseTodoDoc(lines('- [ ] u1⏎- [ ] u2⏎## A'));
    const next = applyFlatOrder(doc, order(doc, '#', 'u2', 'u1', '#A'));
    expect(serializeTodoDoc(next)).toBe(lines('- [ ] u2⏎- [ ] u1⏎## A'));
  });

  it('returns a new document even when nothing moved, sharing every line', () => {
    const doc = parseTodoDoc(lines('## A⏎- [ ] a1⏎- [ ] a2'));
    const next = applyFlatOrder(doc, order(doc, '#A', 'a1', 'a2'));
    expect(next).not.toBe(doc);
    expect(serializeTodoDoc(next)).toBe(serializeTodoDoc(doc));
    expect(next.sections[0]!.nodes).toEqual(doc.sections[0]!.nodes);
    next.sections[0]!.nodes.forEach((node, i) => expect(node).toBe(doc.sections[0]!.nodes[i]));
  });

  it('ignores entries that name nothing', () => {
    const doc = parseTodoDoc(TWO);
    const next = applyFlatOrder(
      doc,
      order(doc, '?section', '#A', 'a2', '?task', '#B', '?section', 'a1', 'b1'),
    );
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎- [ ] a2⏎note⏎⏎## B⏎- [ ] a1⏎- [ ] b1⏎'));
  });

  it('counts a task listed twice once, where it is first listed', () => {
    const doc = parseTodoDoc(TWO);
    const next = applyFlatOrder(doc, order(doc, '#A', 'a2', '#B', 'b1', 'a2', 'a1'));
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎- [ ] a2⏎note⏎⏎## B⏎- [ ] b1⏎- [ ] a1⏎'));
  });

  it.each([
    ['is empty', []],
    ['lists tasks without any header', ['a2', 'a1', 'b1']],
    ['lists only unknown headers', ['?section', 'a1']],
    ['lists headers only', ['#A', '#B']],
  ])('returns the same document when the order %s', (_, entries) => {
    const doc = parseTodoDoc(TWO);
    expect(applyFlatOrder(doc, order(doc, ...entries))).toBe(doc);
  });
});
