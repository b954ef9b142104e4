// The text of a to-do document created by the app: an open section and a completed section,
// each followed by an empty line. The titles come from the text catalogue in the interface
// language at creation time.

export interface InitialSectionTitles {
  /** The text of `todo.currentSection`. */
  readonly current: string;
  /** The text of `todo.completedSection`. */
  readonly completed: string;
}

export function initialTodoText({ current, completed }: InitialSectionTitles): string {
  return [`## ${current}`, '', `## ${completed}`, ''].join('\n');
}
