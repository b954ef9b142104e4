// Test support: random sequences of the list changes the screen makes, for property tests.

import fc from 'fast-check';
import { applyFlatOrder } from '../flatOrder';
import type { TodoDoc } from '../todoDoc';
import { tasksOf } from '../todoDoc';
import {
  addTask,
  completeTask,
  completedSectionTitle,
  deleteTask,
  moveTaskToSection,
  setTaskText,
} from '../todoEdits';
import { allTasks } from './docShape';

// User texts as the screen hands them over: trimmed and never empty.
export const typed = fc
  .string({
    unit: fc.oneof(
      fc.constantFrom('\\', 'n', '\n', '\r\n', '\u2028', ' ', '*', '[ ]', '#', '&', '-'),
      fc.string({ unit: 'grapheme-ascii', maxLength: 3 }),
    ),
    minLength: 1,
  })
  .map((text) => text.trim())
  .filter((text) => text !== '' && !text.includes('&amp;'));

export type Step =
  | { kind: 'add'; section: number; text: string }
  | { kind: 'edit'; task: number; text: string }
  | { kind: 'tick' | 'delete'; task: number }
  | { kind: 'move'; task: number; section: number }
  | { kind: 'reverse'; section: number };

const at = fc.nat({ max: 5 });
export const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant('add' as const), section: at, text: typed }),
  fc.record({ kind: fc.constant('edit' as const), task: at, text: typed }),
  fc.record({ kind: fc.constantFrom('tick' as const, 'delete' as const), task: at }),
  fc.record({ kind: fc.constant('move' as const), task: at, section: at }),
  fc.record({ kind: fc.constant('reverse' as const), section: at }),
);

function pick<T>(items: readonly T[], i: number): T | undefined {
  return items.length === 0 ? undefined : items[i % items.length];
}

export function perform(doc: TodoDoc, s: Step): TodoDoc {
  const section = 'section' in s ? pick(doc.sections, s.section) : undefined;
  const task = 'task' in s ? pick(allTasks(doc), s.task) : undefined;
  switch (s.kind) {
    case 'add':
      return addTask(doc, section!.id, s.text);
    case 'edit':
      return task ? setTaskText(doc, task.id, s.text) : doc;
    case 'tick':
      return task ? completeTask(doc, task.id, completedSectionTitle(doc, 'Completati')) : doc;
    case 'delete':
      return task ? deleteTask(doc, task.id) : doc;
    case 'move':
      return task ? moveTaskToSection(doc, task.id, section!.id) : doc;
    case 'reverse': {
      // A drag that turns one section's tasks upside down.
      const order = doc.sections.flatMap((candidate) => [
        { type: 'section' as const, id: candidate.id },
        ...(candidate === section ? [...tasksOf(candidate)].reverse() : tasksOf(candidate)).map(
          (t) => ({ type: 'task' as const, id: t.id }),
        ),
      ]);
      return applyFlatOrder(doc, order);
    }
  }
}
