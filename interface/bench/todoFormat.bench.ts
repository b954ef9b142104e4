// @vitest-environment node
// Throughput of the to-do format on large documents. Every group has a baseline measured in the
// same run: a plain split of the text into lines and a join back, the least any reader and
// writer of this text must do. todoFormatReport.mjs prints the ratios and the goals.
import { bench, describe } from 'vitest';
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
function largeTodoText(lineCount: number): string {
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

// Keeps results alive so the engine cannot drop the work that produced them.
let sink: unknown;
function keep(value: unknown): void {
  sink = value;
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

const large = fixture(10_000);
const double = fixture(20_000);

describe('read + write, 10,000 lines', () => {
  bench('split + join (baseline)', () => keep(splitAndJoin(large.text)));
  bench('parseTodoDoc + serializeTodoDoc', () => keep(serializeTodoDoc(parseTodoDoc(large.text))));
  bench('parseTodoDoc', () => keep(parseTodoDoc(large.text)));
  bench('serializeTodoDoc', () => keep(serializeTodoDoc(large.doc)));
});

describe('operations, 10,000 lines', () => {
  bench('split + join (baseline)', () => keep(splitAndJoin(large.text)));
  for (const [name, run] of operations) bench(name, () => keep(run(large)));
});

// Twice the text: times that double with the baseline's mean work linear in size. (Below some
// thousand lines the engine's allocation costs change, so smaller sizes would mislead.)
describe('operations, 20,000 lines', () => {
  bench('split + join (baseline)', () => keep(splitAndJoin(double.text)));
  bench('parseTodoDoc + serializeTodoDoc', () => keep(serializeTodoDoc(parseTodoDoc(double.text))));
  for (const [name, run] of operations) bench(name, () => keep(run(double)));
});

export { sink };
