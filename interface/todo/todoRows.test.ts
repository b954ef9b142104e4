// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { applyFlatOrder } from './flatOrder';
import { lines, sectionTitled, taskWithText } from './testing/docShape';
import { flatOrderOf, todoRows, type TodoRow } from './todoRows';
import { completeTask } from './todoEdits';
import { parseTodoDoc, serializeTodoDoc } from './todoText';

/** Each row as a short readable line. */
function describeRows(rows: readonly TodoRow[]): string[] {
  return rows.map((row) => {
    if (row.kind === 'header') {
      const fold = row.collapsed ? ' (collapsed)' : '';
      return `header ${row.marks}|${row.title} ${row.done}/${row.total}${fold}`;
    }
    if (row.kind === 'empty') return 'empty';
    return `task ${row.task.rawText}${row.last ? ' (last)' : ''}`;
  });
}

const shown = (text: string, collapsed: string[] = []) =>
  describeRows(todoRows(parseTodoDoc(lines(text)), new Set(collapsed)));

describe('todoRows', () => {
  it.each([
    ['an empty text', '', []],
    ['only prose before the first heading', 'Some prose⏎more', []],
    [
      'tasks before the first heading, under "…" with no marks',
      '- [ ] early⏎## Da fare⏎- [ ] a',
      ['header |… 0/1', 'task early (last)', 'header ##|Da fare 0/1', 'task a (last)'],
    ],
    ['a heading of just "# "', '# ', ['header #| 0/0', 'empty']],
    [
      'counts of done and all tasks, and the last task of each section',
      '## A⏎- [x] a1⏎prose⏎- [ ] a2⏎### B⏎- [X] b1',
      ['header ##|A 1/2', 'task a1', 'task a2 (last)', 'header ###|B 1/1', 'task b1 (last)'],
    ],
  ])('%s', (_, text, expected) => {
    expect(shown(text)).toEqual(expected);
  });

  it('shows a collapsed section by its header alone, with its counts, for every section of that title', () => {
    const text = '## Completati⏎- [x] a⏎## Da fare⏎## Completati⏎- [x] b⏎- [ ] c';
    expect(shown(text, ['Completati'])).toEqual([
      'header ##|Completati 1/1 (collapsed)',
      'header ##|Da fare 0/0',
      'empty',
      'header ##|Completati 1/2 (collapsed)',
    ]);
  });

  it('keys rows by section and task ids', () => {
    const doc = parseTodoDoc(lines('## A⏎- [ ] a⏎## B'));
    const [a, b] = [sectionTitled(doc, 'A'), sectionTitled(doc, 'B')];
    expect(todoRows(doc, new Set()).map((row) => row.key)).toEqual([
      `header-${a.id}`,
      taskWithText(doc, 'a').id,
      `header-${b.id}`,
      `empty-${b.id}`,
    ]);
  });
});

describe('flatOrderOf', () => {
  it('turns headers into sections and tasks into tasks, leaving empty rows out', () => {
    const doc = parseTodoDoc(lines('## A⏎- [ ] a⏎## B'));
    const rows = todoRows(doc, new Set());
    expect(flatOrderOf(rows)).toEqual([
      { type: 'section', id: sectionTitled(doc, 'A').id },
      { type: 'task', id: taskWithText(doc, 'a').id },
      { type: 'section', id: sectionTitled(doc, 'B').id },
    ]);
  });

  it('puts a task dropped under a collapsed header first in that section', () => {
    const doc = parseTodoDoc(lines('## Open⏎- [ ] x⏎## Done⏎- [x] old⏎## Later'));
    const rows = todoRows(doc, new Set(['Done']));
    const [open, task, done, later] = rows;
    const moved = applyFlatOrder(doc, flatOrderOf([open!, done!, task!, later!]));
    expect(serializeTodoDoc(moved)).toBe(lines('## Open⏎## Done⏎- [ ] x⏎- [x] old⏎## Later'));
  });
});

describe('todoRows after a change', () => {
  it('gives back the earlier record of every row that reads the same, and new ones for the rest', () => {
    const before = parseTodoDoc(lines('## A⏎- [ ] a⏎- [ ] b⏎## Done⏎- [x] c⏎## Empty'));
    const earlier = todoRows(before, new Set());
    const ticked = completeTask(before, taskWithText(before, 'a').id, 'Done');
    const rows = todoRows(ticked, new Set(), earlier);
    const byKey = new Map(earlier.map((row) => [row.key, row]));
    const reused = rows.map((row) => (byKey.get(row.key) === row ? 'same' : 'new'));
    // The header counts and the last flags changed; "c" and the empty section did not.
    expect(describeRows(rows)).toEqual([
      'header ##|A 0/1',
      'task b (last)',
      'header ##|Done 2/2',
      'task a',
      'task c (last)',
      'header ##|Empty 0/0',
      'empty',
    ]);
    expect(reused).toEqual(['new', 'same', 'new', 'new', 'same', 'same', 'same']);
  });

  it('rebuilds every row of a section that was folded away or opened', () => {
    const doc = parseTodoDoc(lines('## A⏎- [ ] a⏎## B⏎- [ ] b'));
    const earlier = todoRows(doc, new Set());
    const rows = todoRows(doc, new Set(['B']), earlier);
    expect(rows.map((row, i) => row === earlier[i])).toEqual([true, true, false]);
  });
});
