// @vitest-environment node
// The to-do list against a server that stores its own canonical form of the Markdown: every
// save comes back rewritten, and the list must show the same tasks, keep their rows, and
// settle instead of changing the text on every save.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { initialTodoText } from './initialTodo';
import { withStableIds } from './stableIds';
import { displayText } from './taskText';
import { allTasks, sectionTitled, taskWithText } from './testing/docShape';
import { perform, step } from './testing/listSteps';
import { outlineCanonical } from './testing/outlineCanonical';
import type { TodoDoc } from './todoDoc';
import { tasksOf } from './todoDoc';
import { addTask, setTaskText } from './todoEdits';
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
