// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { initialTodoText } from './initialTodo';
import { displayText } from './taskText';
import { lines } from './testing/docShape';
import { perform, step } from './testing/listSteps';
import { outlineCanonical } from './testing/outlineCanonical';
import { tasksOf, type TodoDoc } from './todoDoc';
import { mergeTodoText, type MergeBase } from './todoMerge';
import { parseTodoDoc, serializeTodoDoc } from './todoText';

const LIST = lines('## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old');

describe('merging a local change with one made elsewhere', () => {
  it.each<[string, { base?: MergeBase | null; local: string; server: string; merged: string }]>([
    [
      'add here, add there',
      {
        local: lines(
          '## Current⏎⏎- [ ] new here⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old',
        ),
        server: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] new there⏎⏎## Recent completed⏎⏎- [x] old',
        ),
        merged: lines(
          '## Current⏎⏎- [ ] new here⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] new there⏎⏎## Recent completed⏎⏎- [x] old',
        ),
      },
    ],
    [
      'both add at the same place: local first',
      {
        local: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] desktop⏎⏎## Recent completed⏎⏎- [x] old',
        ),
        server: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] phone⏎⏎## Recent completed⏎⏎- [x] old',
        ),
        merged: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] desktop⏎- [ ] phone⏎⏎## Recent completed⏎⏎- [x] old',
        ),
      },
    ],
    [
      'both add the same task at the same place: one copy',
      {
        local: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] milk⏎⏎## Recent completed⏎⏎- [x] old',
        ),
        server: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] milk⏎⏎## Recent completed⏎⏎- [x] old',
        ),
        merged: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] milk⏎⏎## Recent completed⏎⏎- [x] old',
        ),
      },
    ],
    [
      'tick here, edit the next task there',
      {
        local: lines('## Current⏎⏎- [ ] b⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] a⏎- [x] old'),
        server: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b, edited⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old',
        ),
        merged: lines(
          '## Current⏎⏎- [ ] b, edited⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] a⏎- [x] old',
        ),
      },
    ],
    [
      'tick here, edit the same task there: both versions stay',
      {
        local: lines('## Current⏎⏎- [ ] b⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] a⏎- [x] old'),
        server: lines(
          '## Current⏎⏎- [ ] a, edited⏎- [ ] b⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old',
        ),
        merged: lines(
          '## Current⏎⏎- [ ] a, edited⏎- [ ] b⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] a⏎- [x] old',
        ),
      },
    ],
    [
      'delete here, edit there: the edit stays',
      {
        local: lines('## Current⏎⏎- [ ] a⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old'),
        server: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b, edited⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old',
        ),
        merged: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b, edited⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old',
        ),
      },
    ],
    [
      'edit here, delete there: the edit stays',
      {
        local: lines('## Current⏎⏎- [ ] a⏎- [ ] b, edited⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old'),
        server: lines('## Current⏎⏎- [ ] a⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old'),
        merged: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b, edited⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old',
        ),
      },
    ],
    [
      'delete the same task on both sides',
      {
        local: lines('## Current⏎⏎- [ ] a⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old'),
        server: lines('## Current⏎⏎- [ ] a⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old'),
        merged: lines('## Current⏎⏎- [ ] a⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old'),
      },
    ],
    [
      'both edit one task: both versions, local first',
      {
        local: lines('## Current⏎⏎- [ ] a⏎- [ ] b here⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old'),
        server: lines('## Current⏎⏎- [ ] a⏎- [ ] b there⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old'),
        merged: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b here⏎- [ ] b there⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old',
        ),
      },
    ],
    [
      'section renamed elsewhere, a task added to it here',
      {
        local: lines('## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] d⏎⏎## Recent completed⏎⏎- [x] old'),
        server: lines('## Today⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old'),
        merged: lines('## Today⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] d⏎⏎## Recent completed⏎⏎- [x] old'),
      },
    ],
    [
      'an empty section renamed elsewhere, its first task added here',
      {
        base: { text: lines('## Current⏎⏎## Later') },
        local: lines('## Current⏎- [ ] first⏎⏎## Later'),
        server: lines('## Now⏎⏎## Later'),
        merged: lines('## Now⏎- [ ] first⏎⏎## Later'),
      },
    ],
    [
      'prose and other lines changed elsewhere are carried along',
      {
        local: lines('## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] d⏎⏎## Recent completed⏎⏎- [x] old'),
        server: lines(
          'Read me first.⏎⏎## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎⏎## Recent completed⏎⏎- [x] old⏎⏎| a | b |',
        ),
        merged: lines(
          'Read me first.⏎⏎## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] d⏎⏎## Recent completed⏎⏎- [x] old⏎⏎| a | b |',
        ),
      },
    ],
    [
      'server rewrote the text this device sent, and nothing else changed there',
      {
        base: {
          text: lines('## Current⏎⏎- [ ] a⏎- [ ] C:\\\\dir⏎⏎## Later⏎⏎- [ ] first'),
          sent: lines('## Current⏎- [ ] a⏎- [ ] C:\\dir⏎⏎## Later⏎- [ ] first⏎'),
        },
        local: lines('## Current⏎- [ ] C:\\dir⏎⏎## Later⏎- [ ] first⏎- [ ] second⏎'),
        server: lines('## Current⏎⏎- [ ] a⏎- [ ] C:\\\\dir⏎⏎## Later⏎⏎- [ ] first'),
        merged: lines('## Current⏎⏎- [ ] C:\\\\dir⏎⏎## Later⏎⏎- [ ] first⏎- [ ] second'),
      },
    ],
    [
      'server rewrote the text this device sent, and a task was added there',
      {
        base: {
          text: lines('## Current⏎⏎- [ ] a⏎⏎## Later'),
          sent: lines('## Current⏎- [ ] a⏎⏎## Later⏎'),
        },
        local: lines('## Current⏎- [ ] a⏎- [ ] desktop⏎⏎## Later⏎'),
        server: lines('## Current⏎⏎- [ ] a⏎- [ ] phone⏎⏎## Later'),
        merged: lines('## Current⏎⏎- [ ] a⏎- [ ] desktop⏎- [ ] phone⏎⏎## Later'),
      },
    ],
    [
      'server rewrote a line this device sent, then it was edited there: still one task',
      {
        base: {
          text: lines('## Current⏎⏎- [ ] C:\\\\dir⏎- [ ] b'),
          sent: lines('## Current⏎- [ ] C:\\dir⏎- [ ] b'),
        },
        local: lines('## Current⏎- [ ] C:\\dir⏎- [ ] b, edited here'),
        server: lines('## Current⏎⏎- [ ] C:\\\\dir, edited there⏎- [ ] b'),
        merged: lines('## Current⏎⏎- [ ] C:\\\\dir, edited there⏎- [ ] b, edited here'),
      },
    ],
    [
      'no base known: everything on either side stays, a task ticked here in both states',
      {
        base: null,
        local: lines('## Current⏎⏎- [ ] b⏎- [ ] desktop⏎⏎## Recent completed⏎⏎- [x] a⏎- [x] old'),
        server: lines('## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] phone⏎⏎## Recent completed⏎⏎- [x] old'),
        merged: lines(
          '## Current⏎⏎- [ ] a⏎- [ ] b⏎- [ ] desktop⏎- [ ] phone⏎⏎## Recent completed⏎⏎- [x] a⏎- [x] old',
        ),
      },
    ],
    [
      'no base known, the same text on both sides',
      { base: null, local: LIST, server: LIST, merged: LIST },
    ],
  ])('%s', (_, { base = { text: LIST }, local, server, merged }) => {
    expect(mergeTodoText(base, local, server)).toBe(merged);
  });

  it('keeps lines that look like object keys and lines with odd characters', () => {
    const base = lines('__proto__⏎constructor⏎- [ ] a');
    const local = lines('__proto__⏎constructor⏎- [ ] a⏎- [ ] toString');
    const server = lines('hasOwnProperty⏎__proto__⏎constructor⏎- [ ] a\r');
    expect(mergeTodoText({ text: base }, local, server)).toBe(
      lines('hasOwnProperty⏎__proto__⏎constructor⏎- [ ] a\r⏎- [ ] toString'),
    );
  });
});

/** The lines of a text; the empty text has none. */
const linesOf = (text: string): string[] => (text === '' ? [] : text.split('\n'));

/** How many times each line occurs. */
function counts(lineList: readonly string[]): Map<string, number> {
  const result = new Map<string, number>();
  for (const line of lineList) result.set(line, (result.get(line) ?? 0) + 1);
  return result;
}

// Small line vocabularies, so that the two sides often touch the same and repeated lines.
const line = fc.constantFrom('', '## A', '## B', '- [ ] a', '- [x] a', '- [ ] b', 'prose', 'c');
const text = fc.array(line, { maxLength: 12 }).map((list) => list.join('\n'));

/** A text derived from `base` by random insertions, deletions and replacements of lines. */
const derived = (base: string) =>
  fc
    .array(fc.tuple(fc.nat({ max: 12 }), fc.constantFrom('insert', 'delete', 'replace'), line), {
      maxLength: 6,
    })
    .map((edits) => {
      const list = base.split('\n');
      for (const [at, kind, newLine] of edits) {
        const i = at % (list.length + 1);
        if (kind === 'insert') list.splice(i, 0, newLine);
        else if (kind === 'delete') list.splice(i, 1);
        else list.splice(i, 1, newLine);
      }
      return list.join('\n');
    });

const threeTexts = text.chain((base) => fc.tuple(fc.constant(base), derived(base), derived(base)));

describe('the merge, for any three texts', () => {
  it('loses no line that either side added, and invents none', () => {
    fc.assert(
      fc.property(threeTexts, ([base, local, server]) => {
        const merged = mergeTodoText({ text: base }, local, server);
        const [b, l, s, m] = [base, local, server, merged].map(linesOf);
        const inBase = counts(b!);
        const found = counts(m!);
        for (const side of [l!, s!]) {
          for (const [added, count] of counts(side)) {
            // A text of nothing but one empty line is the empty text.
            if (merged === '' && added === '') continue;
            const wanted = count - (inBase.get(added) ?? 0);
            expect(found.get(added) ?? 0).toBeGreaterThanOrEqual(wanted);
          }
        }
        const known = new Set([...b!, ...l!, ...s!]);
        for (const out of m!) expect(known.has(out)).toBe(true);
      }),
      { numRuns: 2000 },
    );
  });

  it('takes one side whole when the other did not change', () => {
    fc.assert(
      fc.property(threeTexts, ([base, local, server]) => {
        expect(mergeTodoText({ text: base }, local, base)).toBe(local);
        expect(mergeTodoText({ text: base }, base, server)).toBe(server);
        expect(mergeTodoText({ text: base }, local, local)).toBe(local);
      }),
    );
  });

  it('without a base keeps every line of both sides', () => {
    fc.assert(
      fc.property(text, text, (local, server) => {
        const found = counts(linesOf(mergeTodoText(null, local, server)));
        for (const side of [local, server]) {
          for (const [kept, count] of counts(linesOf(side))) {
            expect(found.get(kept) ?? 0).toBeGreaterThanOrEqual(count);
          }
        }
      }),
    );
  });
});

/** The tasks a document shows, by check and text (a task moved elsewhere is the same task). */
function shownTasks(doc: TodoDoc) {
  return doc.sections.flatMap((section) =>
    tasksOf(section).map((task) => `${task.checked ? 'x' : ' '} ${displayText(task)}`),
  );
}

describe('the merge against a server that rewrites what it stores', () => {
  const titles = { current: 'Current', completed: 'Recent completed' };
  const steps = fc.array(step, { maxLength: 6 });
  /** A list written after some changes, and the base that write leaves: the server's form. */
  const written = fc
    .tuple(fc.constantFrom('', 'Some notes above the list\n\n'), steps)
    .map(([preface, changes]) => {
      const start = parseTodoDoc(outlineCanonical(preface + initialTodoText(titles)));
      const sentDoc = changes.reduce(perform, start);
      const sent = serializeTodoDoc(sentDoc);
      return { sentDoc, base: { text: outlineCanonical(sent), sent } };
    });

  it('takes the rewriting of its own text as no change: nothing doubles, nothing is lost', () => {
    fc.assert(
      fc.property(written, steps, ({ sentDoc, base }, after) => {
        const localDoc = after.reduce(perform, sentDoc);
        const merged = mergeTodoText(base, serializeTodoDoc(localDoc), base.text);
        expect(shownTasks(parseTodoDoc(merged))).toEqual(shownTasks(localDoc));
      }),
    );
  });

  it('keeps the tasks added on both sides after the rewriting', () => {
    fc.assert(
      fc.property(written, steps, steps, ({ sentDoc, base }, here, there) => {
        const storedDoc = parseTodoDoc(base.text);
        const local = here.reduce(perform, sentDoc);
        const server = parseTodoDoc(
          outlineCanonical(serializeTodoDoc(there.reduce(perform, storedDoc))),
        );
        const merged = mergeTodoText(base, serializeTodoDoc(local), serializeTodoDoc(server));
        const found = counts(shownTasks(parseTodoDoc(merged)));
        for (const [side, before] of [
          [local, sentDoc],
          [server, storedDoc],
        ] as const) {
          const had = counts(shownTasks(before));
          for (const [task, count] of counts(shownTasks(side))) {
            expect(found.get(task) ?? 0).toBeGreaterThanOrEqual(count - (had.get(task) ?? 0));
          }
        }
      }),
    );
  });
});
