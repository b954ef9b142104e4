// Throughput of the to-do format on large documents, as ratios against a baseline timed in the
// same run: a plain split of the same text into lines and a join back, the least that any
// reader and writer of it must do. Goals: read + write of 10,000 lines under 5 ms and within
// 10 times the baseline; every operation linear in the size of the document.
// Run with `npm run bench:todo`.
import { timeCases } from './measure';
import type { FlatEntry } from '../todo/flatOrder';
import { applyFlatOrder } from '../todo/flatOrder';
import { withStableIds } from '../todo/stableIds';
import type { TodoDoc } from '../todo/todoDoc';
import { tasksOf } from '../todo/todoDoc';
import {
  addTask,
  completeTask,
  completedSectionTitle,
  deleteTask,
  moveTaskToSection,
  setTaskText,
} from '../todo/todoEdits';
import { parseTodoDoc, serializeTodoDoc } from '../todo/todoText';

/** A to-do text of exactly `lineCount` lines: sections of prose, tasks and blank lines. */
export function largeTodoText(lineCount: number): string {
  const lines: string[] = [];
  for (let s = 0; lines.length < lineCount; s++) {
    lines.push(`## Section ${s}`, '', `Notes for section ${s}, kept as they are.`);
    for (let i = 0; i < 95; i++) {
      if (i % 13 === 0) lines.push(`- [ ] copy C:\\\\data\\\\${s} to the share\\nthen check`);
      else if (i % 7 === 0) lines.push(`  - [x] nested step ${s}.${i}`);
      else lines.push(`- [${i % 10 === 0 ? 'x' : ' '}] task ${s}.${i} with a few more words`);
    }
    lines.push('');
  }
  lines.length = lineCount - 2;
  lines.push('## Completati', '- [x] the last line');
  return lines.join('\n');
}

function splitAndJoin(text: string): string {
  return text.split('\n').join('\n');
}

/** The inputs of every operation on one document: a task and a section in its middle. */
function fixture(lineCount: number) {
  const text = largeTodoText(lineCount);
  const doc = parseTodoDoc(text);
  const middle = doc.sections[Math.floor(doc.sections.length / 2)]!;
  const other = doc.sections[1]!;
  const task = tasksOf(middle)[40]!;
  const completed = completedSectionTitle(doc, 'Completati');
  // The text after a change made elsewhere, read fresh: every id differs from the shown ones.
  const reloaded = parseTodoDoc(text.replace('task 3.1 ', 'task 3.1 changed '));
  // A drag of the task to the top of the other section, with every row listed.
  const order: FlatEntry[] = doc.sections.flatMap((section) => [
    { type: 'section' as const, id: section.id },
    ...(section === other ? [{ type: 'task' as const, id: task.id }] : []),
    ...tasksOf(section)
      .filter((t) => t !== task)
      .map((t) => ({ type: 'task' as const, id: t.id })),
  ]);
  return { text, doc, middle, other, task, completed, reloaded, order };
}

type Operation = (f: ReturnType<typeof fixture>) => TodoDoc | string;

const operations: [string, Operation][] = [
  ['addTask', (f) => addTask(f.doc, f.middle.id, 'a new task')],
  ['setTaskText', (f) => setTaskText(f.doc, f.task.id, 'new text\nsecond line')],
  ['deleteTask', (f) => deleteTask(f.doc, f.task.id)],
  ['completeTask', (f) => completeTask(f.doc, f.task.id, f.completed)],
  ['moveTaskToSection', (f) => moveTaskToSection(f.doc, f.task.id, f.other.id)],
  ['applyFlatOrder', (f) => applyFlatOrder(f.doc, f.order)],
  ['withStableIds', (f) => withStableIds(f.doc, f.reloaded)],
  ['completedSectionTitle', (f) => completedSectionTitle(f.doc, 'Completati')],
];

const BASELINE = 'split + join';
const READ_WRITE = 'parseTodoDoc + serializeTodoDoc';

function casesFor(f: ReturnType<typeof fixture>, lines: number) {
  return [
    { name: `${BASELINE} ${lines}`, run: () => splitAndJoin(f.text) },
    { name: `${READ_WRITE} ${lines}`, run: () => serializeTodoDoc(parseTodoDoc(f.text)) },
    { name: `parseTodoDoc ${lines}`, run: () => parseTodoDoc(f.text) },
    { name: `serializeTodoDoc ${lines}`, run: () => serializeTodoDoc(f.doc) },
    ...operations.map(([name, run]) => ({ name: `${name} ${lines}`, run: () => run(f) })),
  ];
}

const ms = (value: number) => `${value.toFixed(value < 0.01 ? 4 : 3)} ms`;
const times = (value: number) => `${value.toFixed(2)}×`;

export function main(): void {
  // Each size is timed while only its own document is held, as the app holds the one it shows.
  const median = new Map([
    ...timeCases(casesFor(fixture(10_000), 10_000)),
    ...timeCases(casesFor(fixture(40_000), 40_000)),
  ]);
  const at = (name: string, lines: number) => median.get(`${name} ${lines}`)!;

  const base = at(BASELINE, 10_000);
  const baseGrowth = at(BASELINE, 40_000) / base;
  const rows: [string, string, string, string][] = [
    [`${BASELINE} (baseline)`, ms(base), '1.00×', times(baseGrowth)],
  ];
  const names = [READ_WRITE, 'parseTodoDoc', 'serializeTodoDoc', ...operations.map(([n]) => n)];
  for (const name of names) {
    const growth = at(name, 40_000) / at(name, 10_000);
    // Four times the lines take four times as long at a linear cost and sixteen times at a
    // quadratic one. The baseline's own growth shows how much more the engine's memory costs on
    // the larger text, so a linear cost stays within twice the baseline's growth.
    const linear = growth <= 2 * Math.max(4, baseGrowth) ? 'linear' : 'NOT linear';
    rows.push([
      name,
      ms(at(name, 10_000)),
      times(at(name, 10_000) / base),
      `${times(growth)} ${linear}`,
    ]);
  }

  console.log('To-do format, 10,000 lines; median time per call.');
  console.log('Ratio: against split + join of the same text. Growth: 40,000 lines against 10,000.');
  console.log(
    ['', 'median', 'ratio', 'growth'].map((h, i) => h.padEnd([34, 12, 9, 0][i]!)).join(''),
  );
  for (const [name, time, ratio, growth] of rows) {
    console.log(`${name.padEnd(34)}${time.padEnd(12)}${ratio.padEnd(9)}${growth}`);
  }
  const readWrite = at(READ_WRITE, 10_000);
  console.log(
    `Goal read + write under 5 ms: ${readWrite < 5 ? 'met' : 'missed'} (${ms(readWrite)}); ` +
      `within 10× split + join: ${readWrite / base <= 10 ? 'met' : 'missed'} (${times(readWrite / base)}).`,
  );
}
