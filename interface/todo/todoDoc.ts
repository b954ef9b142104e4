// The in-memory to-do document: sections (one per heading) holding task lines and the other
// lines of the text, carried along verbatim. Values are never changed in place; operations
// return new values that share every record they did not touch.

/** A check-box line. `rawText` is the stored (escaped) text after the box and its separator. */
export interface TaskNode {
  readonly type: 'task';
  readonly id: string;
  /** White space before the dash, kept exactly. */
  readonly indent: string;
  readonly checked: boolean;
  readonly rawText: string;
}

/** Any other line of the text, blank ones included, written back byte for byte. */
export interface RawNode {
  readonly type: 'raw';
  readonly id: string;
  readonly line: string;
}

export type TodoNode = TaskNode | RawNode;

/**
 * A heading and the lines after it. `title` and `headingLine` are both absent only for the
 * untitled section that holds what comes before the first heading.
 */
export interface TodoSection {
  readonly id: string;
  readonly title?: string;
  readonly headingLine?: string;
  readonly nodes: readonly TodoNode[];
}

export interface TodoDoc {
  readonly sections: readonly TodoSection[];
}

export type TodoIdKind = 'section' | 'task' | 'raw';

// One counter for the whole page, never reset, so ids stay unique across every document
// value the interface ever holds.
let lastIdNumber = 0;

/** Draws the next page-wide id of the given kind, such as "task-12". */
export function nextTodoId(kind: TodoIdKind): string {
  lastIdNumber += 1;
  return `${kind}-${lastIdNumber}`;
}

/** The section's task nodes, in text order. */
export function tasksOf(section: TodoSection): TaskNode[] {
  return section.nodes.filter((node): node is TaskNode => node.type === 'task');
}

/** Where a task sits: the indexes of its section and of the node inside it. */
export interface TaskLocation {
  readonly sectionIndex: number;
  readonly nodeIndex: number;
  readonly task: TaskNode;
}

export function findTask(doc: TodoDoc, taskId: string): TaskLocation | undefined {
  const { sections } = doc;
  for (let sectionIndex = 0; sectionIndex < sections.length; sectionIndex++) {
    const nodes = sections[sectionIndex]!.nodes;
    for (let nodeIndex = 0; nodeIndex < nodes.length; nodeIndex++) {
      const node = nodes[nodeIndex]!;
      if (node.type === 'task' && node.id === taskId)
        return { sectionIndex, nodeIndex, task: node };
    }
  }
  return undefined;
}

export function findSectionIndex(doc: TodoDoc, sectionId: string): number {
  return doc.sections.findIndex((section) => section.id === sectionId);
}
