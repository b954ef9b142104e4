// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { initialTodoText } from './initialTodo';
import { displayText } from './taskText';
import { lines, sectionTitled, taskWithText } from './testing/docShape';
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

/** Completes a task the way the screen does, with the catalogue title as fallback. */
function tick(doc: TodoDoc, rawText: string): TodoDoc {
  const title = completedSectionTitle(doc, 'Completati');
  return completeTask(doc, taskWithText(doc, rawText).id, title);
}

function addTo(doc: TodoDoc, title: string | undefined, text: string): TodoDoc {
  return addTask(doc, sectionTitled(doc, title).id, text);
}

describe('worked examples of placement', () => {
  it('adds to the open section of the initial document, then completes into the other', () => {
    const start = parseTodoDoc(initialTodoText(ITALIAN));
    const added = addTo(start, 'Da fare', 'Buy milk');
    expect(serializeTodoDoc(added)).toBe(lines('## Da fare⏎- [ ] Buy milk⏎⏎## Completati⏎'));
    const done = tick(added, 'Buy milk');
    expect(serializeTodoDoc(done)).toBe(lines('## Da fare⏎⏎## Completati⏎- [x] Buy milk⏎'));
  });

  it.each([
    ['below the prose', '## Idee⏎Some prose⏎⏎## B', '## Idee⏎Some prose⏎- [ ] new⏎⏎## B'],
    [
      'after the last task',
      '## Idee⏎- [ ] a⏎note⏎- [ ] b⏎⏎tail',
      '## Idee⏎- [ ] a⏎note⏎- [ ] b⏎- [ ] new⏎⏎tail',
    ],
    ['at the start without prose', '## Idee⏎⏎  ⏎', '## Idee⏎- [ ] new⏎⏎  ⏎'],
    ['after prose that follows blank lines', '## Idee⏎⏎intro⏎⏎', '## Idee⏎⏎intro⏎- [ ] new⏎⏎'],
    ['to the untitled section', 'intro⏎## A', 'intro⏎- [ ] new⏎## A'],
  ])('addTask places a task %s', (_, before, after) => {
    const doc = parseTodoDoc(lines(before));
    expect(serializeTodoDoc(addTask(doc, doc.sections[0]!.id, 'new'))).toBe(lines(after));
  });

  it.each([
    ['before the first task', '## Completed⏎⏎- [x] old⏎', '## Completed⏎⏎- [x] new⏎- [x] old⏎'],
    ['after the prose when it has no task', '## Completed⏎Log:⏎⏎', '## Completed⏎Log:⏎- [x] new⏎⏎'],
    ['right after a bare heading', '## Completed', '## Completed⏎- [x] new'],
  ])('completeTask puts the task %s of the completed section', (_, completed, expected) => {
    const doc = parseTodoDoc(lines(`## Open⏎- [ ] new⏎${completed}`));
    expect(serializeTodoDoc(tick(doc, 'new'))).toBe(lines(`## Open⏎${expected}`));
  });
});

describe('addTask', () => {
  it('stores the text escaped and draws a new id', () => {
    const doc = parseTodoDoc('## A');
    const next = addTo(doc, 'A', 'C:\\dir\nsecond line');
    const [task] = tasksOf(next.sections[0]!);
    expect(task).toMatchObject({ indent: '', checked: false, rawText: 'C:\\\\dir\\nsecond line' });
    expect(task!.id).toMatch(/^task-\d+$/);
    expect(displayText(task!)).toBe('C:\\dir\nsecond line');
    expect(serializeTodoDoc(next)).toBe('## A\n- [ ] C:\\\\dir\\nsecond line');
  });

  it('returns the same document for an unknown section', () => {
    const doc = parseTodoDoc('## A');
    expect(addTask(doc, 'section-0', 'x')).toBe(doc);
    expect(addTask(doc, doc.sections[0]!.nodes[0]?.id ?? 'task-0', 'x')).toBe(doc);
  });
});

describe('setTaskText', () => {
  const doc = parseTodoDoc(lines('## A⏎  - [x] old⏎- [ ] other'));
  const old = taskWithText(doc, 'old');

  it('replaces the text and keeps indent and check', () => {
    const next = setTaskText(doc, old.id, 'two\r\nlines');
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎  - [x] two\\nlines⏎- [ ] other'));
    expect(tasksOf(next.sections[0]!)[0]!.id).toBe(old.id);
  });

  it('shows a typed backslash and n as typed', () => {
    const next = setTaskText(doc, old.id, 'see \\n');
    expect(displayText(taskWithText(next, 'see \\\\n'))).toBe('see \\n');
  });

  it('returns the same document when the stored text would not change', () => {
    expect(setTaskText(doc, old.id, 'old')).toBe(doc);
  });

  it('returns the same document for an unknown task', () => {
    expect(setTaskText(doc, doc.sections[0]!.id, 'x')).toBe(doc);
  });
});

describe('deleteTask', () => {
  it('removes only the task line, blank neighbours included', () => {
    const doc = parseTodoDoc(lines('## A⏎⏎- [ ] a⏎⏎  - [ ] b⏎- [ ] c'));
    const next = deleteTask(doc, taskWithText(doc, 'a').id);
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎⏎⏎  - [ ] b⏎- [ ] c'));
  });

  it('returns the same document for an unknown task', () => {
    const doc = parseTodoDoc('- [ ] a');
    expect(deleteTask(doc, 'task-0')).toBe(doc);
  });
});

describe('completedSectionTitle', () => {
  it.each([
    ['## Da fare⏎## Completati', 'Completati'],
    ['## Current⏎## Recent completed', 'Recent completed'],
    ['## COMPLETED', 'COMPLETED'],
    ['## Incomplete⏎## Completed', 'Incomplete'],
    ['## Open⏎## Done', 'Fallback'],
    ['- [ ] complet', 'Fallback'],
  ])('in %j is %j', (text, title) => {
    expect(completedSectionTitle(parseTodoDoc(lines(text)), 'Fallback')).toBe(title);
  });
});

describe('completeTask', () => {
  const text = lines('## Open⏎- [ ] a⏎  - [ ] b⏎⏎## Completati⏎- [x] old⏎');

  it('moves a ticked task without its indent to the top of the completed tasks', () => {
    const doc = parseTodoDoc(text);
    const b = taskWithText(doc, 'b');
    const next = tick(doc, 'b');
    expect(serializeTodoDoc(next)).toBe(lines('## Open⏎- [ ] a⏎⏎## Completati⏎- [x] b⏎- [x] old⏎'));
    expect(taskWithText(next, 'b').id).toBe(b.id);
  });

  it('unticks in place and never moves a task back', () => {
    const doc = parseTodoDoc(text);
    const next = tick(doc, 'old');
    expect(serializeTodoDoc(next)).toBe(text.replace('- [x] old', '- [ ] old'));
  });

  it('moves a task ticked inside the completed section to the top of its tasks', () => {
    const doc = parseTodoDoc(lines('## Completed⏎Intro⏎- [x] first⏎  - [ ] later'));
    expect(serializeTodoDoc(tick(doc, 'later'))).toBe(
      lines('## Completed⏎Intro⏎- [x] later⏎- [x] first'),
    );
  });

  it('only checks in place, indent kept, without a completed section', () => {
    const doc = parseTodoDoc(lines('## Open⏎  - [ ] a⏎## Done'));
    expect(serializeTodoDoc(tick(doc, 'a'))).toBe(lines('## Open⏎  - [x] a⏎## Done'));
  });

  it('targets the first section whose title equals the given one ignoring case', () => {
    const doc = parseTodoDoc(lines('- [ ] a⏎## done⏎## DONE'));
    const next = completeTask(doc, taskWithText(doc, 'a').id, 'Done');
    expect(serializeTodoDoc(next)).toBe(lines('## done⏎- [x] a⏎## DONE'));
  });

  it('shares untouched sections and lines', () => {
    const doc = parseTodoDoc(lines('## Other⏎- [ ] z⏎## Open⏎x⏎- [ ] a⏎## Completati⏎- [x] old'));
    const next = tick(doc, 'a');
    expect(next).not.toBe(doc);
    expect(next.sections[0]).toBe(doc.sections[0]);
    expect(next.sections[1]!.nodes[0]).toBe(doc.sections[1]!.nodes[0]);
    expect(next.sections[2]!.nodes[1]).toBe(doc.sections[2]!.nodes[0]);
    expect(doc.sections[1]!.nodes).toHaveLength(2);
  });

  it('returns the same document for an unknown task', () => {
    const doc = parseTodoDoc(text);
    expect(completeTask(doc, 'task-0', 'Completati')).toBe(doc);
  });
});

describe('moveTaskToSection', () => {
  const doc = parseTodoDoc(lines('## A⏎  - [x] a⏎- [ ] b⏎⏎## B⏎Prose⏎⏎- [ ] c⏎⏎## C'));

  it('appends the task to the target with its indent cleared and its check kept', () => {
    const next = moveTaskToSection(doc, taskWithText(doc, 'a').id, sectionTitled(doc, 'B').id);
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎- [ ] b⏎⏎## B⏎Prose⏎⏎- [ ] c⏎- [x] a⏎⏎## C'));
  });

  it('puts the task right after a bare heading', () => {
    const next = moveTaskToSection(doc, taskWithText(doc, 'b').id, sectionTitled(doc, 'C').id);
    expect(serializeTodoDoc(next)).toBe(lines('## A⏎  - [x] a⏎⏎## B⏎Prose⏎⏎- [ ] c⏎⏎## C⏎- [ ] b'));
  });

  it.each([
    ['the task is already there', 'b', 'A'],
    ['the task is unknown', 'missing', 'B'],
    ['the section is unknown', 'b', 'missing'],
  ])('returns the same document when %s', (_, text, title) => {
    const taskId = text === 'missing' ? 'task-0' : taskWithText(doc, text).id;
    const sectionId = title === 'missing' ? 'section-0' : sectionTitled(doc, title).id;
    expect(moveTaskToSection(doc, taskId, sectionId)).toBe(doc);
  });
});

describe('indents', () => {
  it('survive ticking in place, editing and deleting neighbours', () => {
    let doc = parseTodoDoc(lines('## A⏎- [ ] top⏎\t- [ ] nested⏎- [ ] after'));
    doc = setTaskText(doc, taskWithText(doc, 'nested').id, 'edited');
    doc = completeTask(doc, taskWithText(doc, 'edited').id, 'no such section');
    doc = deleteTask(doc, taskWithText(doc, 'top').id);
    doc = deleteTask(doc, taskWithText(doc, 'after').id);
    expect(serializeTodoDoc(doc)).toBe(lines('## A⏎\t- [x] edited'));
  });
});
