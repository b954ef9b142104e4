// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { initialTodoText } from './initialTodo';
import { completedSectionTitle } from './todoEdits';
import { parseTodoDoc, serializeTodoDoc } from './todoText';

describe('initialTodoText', () => {
  it.each([
    ['Italian', { current: 'Da fare', completed: 'Completati' }, '## Da fare\n\n## Completati\n'],
    [
      'English',
      { current: 'Current', completed: 'Recent completed' },
      '## Current\n\n## Recent completed\n',
    ],
  ])('in %s is two sections, each followed by an empty line', (_, titles, text) => {
    expect(initialTodoText(titles)).toBe(text);
    const doc = parseTodoDoc(text);
    expect(doc.sections.map((section) => section.title)).toEqual([
      titles.current,
      titles.completed,
    ]);
    expect(completedSectionTitle(doc, 'fallback')).toBe(titles.completed);
    expect(serializeTodoDoc(doc)).toBe(text);
  });
});
