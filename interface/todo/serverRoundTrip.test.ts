// @vitest-environment node
// The to-do list against a server that stores its own canonical form of the Markdown: every
// save comes back rewritten, and the list must show the same tasks, keep their rows, and
// settle instead of changing the text on every save.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { applyFlatOrder } from './flatOrder';
import { initialTodoText } from './initialTodo';
import { withStableIds } from './stableIds';
import { displayText } from './taskText';
import { allTasks, sectionTitled, taskWithText } from './testing/docShape';
import { outlineCanonical } from './testing/outlineCanonical';
import type { TodoDoc } from './todoDoc';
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

const ITALIAN = { current: 'Da fare', completed: 'Completati' };
const ENGLISH = { current: 'Current', completed: 'Recent completed' };

/** Saves the shown document and shows what the server sends back, as the controller does. */
function saveAndReload(shown: TodoDoc): TodoDoc {
  return withStableIds(shown, parseTodoDoc(outlineCanonical(serializeTodoDoc(shown))));
}

/** What the screen shows of each task: its row, section, check and text. */
function visible(doc: TodoDoc) {
  return doc.sections.flatMap((section) =>
    tasksOf(section).map((task) => ({
      id: task.id,
      section: section.title,
      checked: task.checked,
      text: displayText(task),
    })),
  );
}

function created(titles: typeof ITALIAN): TodoDoc {
  return parseTodoDoc(outlineCanonical(initialTodoText(titles)));
}

describe('a task saved and read back through the server', () => {
  it.each([
    ['C:\\path'],
    ['C:\\new folder'],
    ['\\\\server\\share\\n'],
    ['typed backslash n: \\n'],
    ['ends with a backslash \\'],
    ['two\nlines'],
    ['windows\r\nbreak'],
    ['a\n\n\nb'],
    ['*stars* _under_ [box] `tick` #tag @who <x>'],
    ['\\*escaped\\* \\[x\\]'],
    ['- [ ] looks like a task'],
    ['# looks like a heading'],
    ['tab\tinside'],
  ])('shows %j exactly as typed, across repeated saves', (typed) => {
    let doc = created(ITALIAN);
    doc = addTask(doc, sectionTitled(doc, 'Da fare').id, typed);
    const id = allTasks(doc)[0]!.id;
    const expected = typed.replace(/\r\n/g, '\n');
    for (let save = 0; save < 3; save++) {
      doc = saveAndReload(doc);
      expect(visible(doc)).toEqual([{ id, section: 'Da fare', checked: false, text: expected }]);
    }
  });

  it('sends exactly what the server stores, so its echo changes nothing', () => {
    let doc = created(ENGLISH);
    doc = addTask(doc, sectionTitled(doc, 'Current').id, 'C:\\path\nnext line');
    doc = saveAndReload(doc);
    const text = serializeTodoDoc(doc);
    expect(outlineCanonical(text)).toBe(text);
    expect(saveAndReload(doc)).toBe(doc);
  });

  it('keeps an edit of a task that the server rewrote', () => {
    let doc = created(ITALIAN);
    doc = addTask(doc, sectionTitled(doc, 'Da fare').id, 'C:\\path');
    doc = saveAndReload(doc);
    const task = taskWithText(doc, 'C:\\\\path');
    expect(setTaskText(doc, task.id, displayText(task))).toBe(doc);
    doc = saveAndReload(setTaskText(doc, task.id, `${displayText(task)}\\more`));
    expect(visible(doc).map((row) => row.text)).toEqual(['C:\\path\\more']);
  });

  it('reads a task the server escaped in its own way', () => {
    const doc = parseTodoDoc('## Da fare\n\n- [ ] \\[link\\] 1\\. \\*x\\* C:\\\\dir');
    expect(visible(doc).map((row) => row.text)).toEqual(['[link] 1. *x* C:\\dir']);
  });
});

// User texts as the screen hands them over: trimmed and never empty.
const typed = fc
  .string({
    unit: fc.oneof(
      fc.constantFrom('\\', 'n', '\n', '\r\n', '\u2028', ' ', '*', '[ ]', '#', '&', '-'),
      fc.string({ unit: 'grapheme-ascii', maxLength: 3 }),
    ),
    minLength: 1,
  })
  .map((text) => text.trim())
  .filter((text) => text !== '' && !text.includes('&amp;'));

type Step =
  | { kind: 'add'; section: number; text: string }
  | { kind: 'edit'; task: number; text: string }
  | { kind: 'tick' | 'delete'; task: number }
  | { kind: 'move'; task: number; section: number }
  | { kind: 'reverse'; section: number };

const at = fc.nat({ max: 5 });
const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant('add' as const), section: at, text: typed }),
  fc.record({ kind: fc.constant('edit' as const), task: at, text: typed }),
  fc.record({ kind: fc.constantFrom('tick' as const, 'delete' as const), task: at }),
  fc.record({ kind: fc.constant('move' as const), task: at, section: at }),
  fc.record({ kind: fc.constant('reverse' as const), section: at }),
);

function pick<T>(items: readonly T[], i: number): T | undefined {
  return items.length === 0 ? undefined : items[i % items.length];
}

function perform(doc: TodoDoc, s: Step): TodoDoc {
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

describe('any sequence of list changes saved through the server', () => {
  it('shows the same tasks in the same rows after every echo, and the echo is settled', () => {
    fc.assert(
      fc.property(
        fc.constantFrom(ITALIAN, ENGLISH),
        fc.constantFrom('', 'Some notes above the list\n\n'),
        fc.array(step, { maxLength: 12 }),
        (titles, preface, steps) => {
          let doc = parseTodoDoc(outlineCanonical(preface + initialTodoText(titles)));
          for (const s of steps) {
            const changed = perform(doc, s);
            const echoed = saveAndReload(changed);
            expect(visible(echoed)).toEqual(visible(changed));
            const settled = serializeTodoDoc(echoed);
            expect(outlineCanonical(settled)).toBe(settled);
            expect(saveAndReload(echoed)).toBe(echoed);
            doc = echoed;
          }
        },
      ),
    );
  });
});
