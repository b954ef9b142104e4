// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { FlatEntry } from './flatOrder';
import { applyFlatOrder } from './flatOrder';
import { withStableIds } from './stableIds';
import { allTasks } from './testing/docShape';
import type { RawNode, TaskNode, TodoDoc, TodoSection } from './todoDoc';
import { tasksOf } from './todoDoc';
import {
  addTask,
  completeTask,
  completedSectionTitle,
  deleteTask,
  moveTaskToSection,
  setTaskText,
} from './todoEdits';
import { parseTodoDoc, serializeTodoDoc } from './todoText';

// Texts built from the pieces that decide how a line is read, plus arbitrary text.
const piece = fc.constantFrom(
  '#',
  '## ',
  ' ',
  '\t',
  '\u00a0',
  '-',
  '- ',
  '[',
  ']',
  '[ ]',
  '[x]',
  '[X]',
  '- [ ] ',
  '- [x] ',
  'x',
  'a',
  '\r',
  '\u2028',
  '\\',
  'n',
  '*',
  '1. ',
);
const line = fc.oneof(
  fc.string({ unit: piece, maxLength: 6 }),
  fc.constantFrom('## Da fare', '## Completati', '', '- [ ] task', '  - [x] done'),
  fc.string({ unit: 'binary', maxLength: 8 }),
);
const todoText = fc.array(line, { maxLength: 30 }).map((ls) => ls.join('\n'));

type Kind = 'heading' | 'task' | 'raw';

function lineKinds(doc: TodoDoc): { kind: Kind; task?: TaskNode }[] {
  return doc.sections.flatMap((section) => [
    ...(section.headingLine === undefined ? [] : [{ kind: 'heading' as const }]),
    ...section.nodes.map((node) =>
      node.type === 'task' ? { kind: 'task' as const, task: node } : { kind: 'raw' as const },
    ),
  ]);
}

describe('writing what was read', () => {
  it('changes nothing but the prefix of task lines that were not in canonical form', () => {
    fc.assert(
      fc.property(todoText, (text) => {
        const doc = parseTodoDoc(text);
        const before = text.split('\n');
        const after = serializeTodoDoc(doc).split('\n');
        const kinds = lineKinds(doc);
        expect(after).toHaveLength(before.length);
        expect(kinds).toHaveLength(before.length);
        kinds.forEach(({ kind, task }, i) => {
          if (kind !== 'task') return expect(after[i]).toBe(before[i]);
          const { indent, rawText, checked } = task!;
          for (const written of [before[i]!, after[i]!]) {
            expect(written.startsWith(indent) && written.endsWith(rawText)).toBe(true);
          }
          const box = (l: string) => l.slice(indent.length, l.length - rawText.length);
          expect(box(after[i]!)).toBe(checked ? '- [x] ' : '- [ ] ');
          expect(box(before[i]!)).toMatch(checked ? /^-\s+\[[xX]\]\s?$/ : /^-\s+\[ \]\s?$/);
        });
      }),
    );
  });

  it('is stable: a written text reads and writes back unchanged', () => {
    fc.assert(
      fc.property(todoText, (text) => {
        const once = serializeTodoDoc(parseTodoDoc(text));
        expect(serializeTodoDoc(parseTodoDoc(once))).toBe(once);
      }),
    );
  });
});

// An operation with its arguments chosen by index, so that it can name things of any document;
// indexes past the end name nothing.
type Op =
  | { kind: 'add'; section: number; text: string }
  | { kind: 'set'; task: number; text: string }
  | { kind: 'delete'; task: number }
  | { kind: 'complete'; task: number; fallback: string }
  | { kind: 'move'; task: number; section: number }
  | { kind: 'flat'; keys: number[]; hidden: boolean[] };

const index = fc.nat({ max: 12 });
const typed = fc.string({ unit: fc.constantFrom('a', ' ', '\\', 'n', '\n', '\r\n', '[ ]', '#') });
const op: fc.Arbitrary<Op> = fc.oneof(
  fc.record({ kind: fc.constant('add' as const), section: index, text: typed }),
  fc.record({ kind: fc.constant('set' as const), task: index, text: typed }),
  fc.record({ kind: fc.constant('delete' as const), task: index }),
  fc.record({
    kind: fc.constant('complete' as const),
    task: index,
    fallback: fc.constantFrom('Completati', 'Done'),
  }),
  fc.record({ kind: fc.constant('move' as const), task: index, section: index }),
  fc.record({
    kind: fc.constant('flat' as const),
    keys: fc.array(fc.nat(), { minLength: 40, maxLength: 40 }),
    hidden: fc.array(fc.boolean(), { minLength: 40, maxLength: 40 }),
  }),
);

const structured = fc
  .array(
    fc.oneof(
      fc.constantFrom('## Da fare', '## Completati', '### Idee', '# ', '', 'prose', '* [ ] star'),
      fc.constantFrom('- [ ] a', '- [x] b', '  - [ ] c', '\t- [X] d', '- [ ]', '- [ ] a'),
    ),
    { maxLength: 25 },
  )
  .map((ls) => ls.join('\n'));

function taskId(doc: TodoDoc, i: number): string {
  return allTasks(doc)[i]?.id ?? 'task-0';
}

function sectionId(doc: TodoDoc, i: number): string {
  return doc.sections[i]?.id ?? 'section-0';
}

/**
 * The rows a screen would list, reordered by `keys`, with some tasks left out as if hidden;
 * a few entries repeat a task or name nothing, as a faulty caller might.
 */
function flatOrder(doc: TodoDoc, keys: number[], hidden: boolean[]): FlatEntry[] {
  const entries: FlatEntry[] = doc.sections.flatMap((section) => [
    { type: 'section' as const, id: section.id },
    ...tasksOf(section).map((task) => ({ type: 'task' as const, id: task.id })),
  ]);
  const strays: FlatEntry[] = [
    { type: 'section', id: 'section-0' },
    { type: 'task', id: 'task-0' },
    ...entries.filter((entry) => entry.type === 'task').slice(0, 2),
  ];
  entries.push(...strays.filter((_, i) => keys[i]! % 3 === 0));
  return entries
    .map((entry, i) => ({ entry, key: keys[i % keys.length]!, hide: hidden[i % hidden.length]! }))
    .filter(({ entry, hide }) => entry.type === 'section' || !hide)
    .sort((a, b) => a.key - b.key)
    .map(({ entry }) => entry);
}

function apply(doc: TodoDoc, o: Op): { next: TodoDoc; owned: Set<string>; order?: FlatEntry[] } {
  switch (o.kind) {
    case 'add':
      return { next: addTask(doc, sectionId(doc, o.section), o.text), owned: new Set() };
    case 'set':
      return {
        next: setTaskText(doc, taskId(doc, o.task), o.text),
        owned: new Set([taskId(doc, o.task)]),
      };
    case 'delete':
      return { next: deleteTask(doc, taskId(doc, o.task)), owned: new Set([taskId(doc, o.task)]) };
    case 'complete': {
      const title = completedSectionTitle(doc, o.fallback);
      return {
        next: completeTask(doc, taskId(doc, o.task), title),
        owned: new Set([taskId(doc, o.task)]),
      };
    }
    case 'move':
      return {
        next: moveTaskToSection(doc, taskId(doc, o.task), sectionId(doc, o.section)),
        owned: new Set([taskId(doc, o.task)]),
      };
    case 'flat': {
      const order = flatOrder(doc, o.keys, o.hidden);
      return { next: applyFlatOrder(doc, order), owned: new Set(), order };
    }
  }
}

const rawsOf = (section: TodoSection) =>
  section.nodes.filter((n): n is RawNode => n.type === 'raw');

/** The section each task of `doc` sits in, by task id. */
function homes(doc: TodoDoc): Map<string, string> {
  return new Map(doc.sections.flatMap((s) => tasksOf(s).map((t) => [t.id, s.id] as const)));
}

/** Where a flat order sends each listed task: the section whose header last precedes it. */
function destinations(order: FlatEntry[], doc: TodoDoc): Map<string, string> {
  const known = new Set(doc.sections.map((s) => s.id));
  const sections = order.filter((e) => e.type === 'section' && known.has(e.id));
  const result = new Map<string, string>();
  let current = sections[0]?.id;
  for (const entry of order) {
    if (entry.type === 'section') current = known.has(entry.id) ? entry.id : current;
    else if (current !== undefined && !result.has(entry.id)) result.set(entry.id, current);
  }
  return result;
}

describe('list operations', () => {
  it('never lose or alter a line they do not own', () => {
    fc.assert(
      fc.property(structured, fc.array(op, { maxLength: 8 }), (text, ops) => {
        let doc = parseTodoDoc(text);
        for (const o of ops) {
          const { next, owned, order } = apply(doc, o);
          // Headings and other lines are never changed, dropped or reordered.
          expect(next.sections.map((s) => [s.id, s.headingLine])).toEqual(
            doc.sections.map((s) => [s.id, s.headingLine]),
          );
          next.sections.forEach((section, i) => {
            const raws = rawsOf(section);
            const before = rawsOf(doc.sections[i]!);
            expect(raws).toHaveLength(before.length);
            raws.forEach((raw, j) => expect(raw).toBe(before[j]));
          });
          // Every task that was not the target keeps its record, or loses only its indent
          // when a drag took it to another section.
          const wasIn = homes(doc);
          const isIn = homes(next);
          const sent = order ? destinations(order, doc) : new Map<string, string>();
          const after = new Map(allTasks(next).map((t) => [t.id, t]));
          for (const task of allTasks(doc)) {
            if (owned.has(task.id)) continue;
            const moved = after.get(task.id);
            expect(moved).toBeDefined();
            expect(isIn.get(task.id)).toBe(sent.get(task.id) ?? wasIn.get(task.id));
            if (isIn.get(task.id) === wasIn.get(task.id)) expect(moved).toBe(task);
            else expect(moved).toEqual({ ...task, indent: '' });
          }
          // Only an added task is new, and no task appears twice.
          const ids = allTasks(next).map((t) => t.id);
          expect(new Set(ids).size).toBe(ids.length);
          const added = ids.filter((id) => !wasIn.has(id));
          expect(added.length).toBeLessThanOrEqual(o.kind === 'add' ? 1 : 0);
          // The written text reads back as the same list.
          const reread = withStableIds(next, parseTodoDoc(serializeTodoDoc(next)));
          expect(serializeTodoDoc(reread)).toBe(serializeTodoDoc(next));
          expect(allTasks(reread).map((t) => t.id)).toEqual(ids);
          doc = next;
        }
      }),
    );
  });

  it('return the same document exactly when they name nothing', () => {
    fc.assert(
      fc.property(structured, typed, (text, words) => {
        const doc = parseTodoDoc(text);
        expect(addTask(doc, 'section-0', words)).toBe(doc);
        expect(setTaskText(doc, 'task-0', words)).toBe(doc);
        expect(deleteTask(doc, 'task-0')).toBe(doc);
        expect(completeTask(doc, 'task-0', 'Completati')).toBe(doc);
        expect(moveTaskToSection(doc, 'task-0', doc.sections[0]!.id)).toBe(doc);
        expect(applyFlatOrder(doc, [{ type: 'task', id: 'task-0' }])).toBe(doc);
      }),
    );
  });
});
