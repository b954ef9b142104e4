// The list operations on a to-do document. Each returns the very same document when nothing
// changes (an unknown id, a no-op), otherwise a new document that shares every section and
// line it did not touch.

import { appendIndex, insertedAt, prependIndex } from './placement';
import { storedTaskText } from './taskText';
import type { TaskNode, TodoDoc, TodoNode } from './todoDoc';
import { findSectionIndex, findTask, nextTodoId } from './todoDoc';

/** A copy of `doc` in which the sections at the given indexes hold new node lists. */
export function withSectionNodes(
  doc: TodoDoc,
  changes: ReadonlyMap<number, readonly TodoNode[]>,
): TodoDoc {
  return {
    sections: doc.sections.map((section, index) => {
      const nodes = changes.get(index);
      return nodes ? { ...section, nodes } : section;
    }),
  };
}

function removedAt(nodes: readonly TodoNode[], index: number): readonly TodoNode[] {
  return [...nodes.slice(0, index), ...nodes.slice(index + 1)];
}

export function withoutIndent(task: TaskNode): TaskNode {
  return task.indent === '' ? task : { ...task, indent: '' };
}

/** Appends a new unchecked task with the given text to the section. */
export function addTask(doc: TodoDoc, sectionId: string, text: string): TodoDoc {
  const sectionIndex = findSectionIndex(doc, sectionId);
  if (sectionIndex < 0) return doc;
  const task: TaskNode = {
    type: 'task',
    id: nextTodoId('task'),
    indent: '',
    checked: false,
    rawText: storedTaskText(text),
  };
  const nodes = doc.sections[sectionIndex]!.nodes;
  return withSectionNodes(
    doc,
    new Map([[sectionIndex, insertedAt(nodes, appendIndex(nodes), task)]]),
  );
}

/** Replaces the task's text, keeping its indent and check state. */
export function setTaskText(doc: TodoDoc, taskId: string, text: string): TodoDoc {
  const found = findTask(doc, taskId);
  if (!found) return doc;
  const rawText = storedTaskText(text);
  if (rawText === found.task.rawText) return doc;
  const nodes = [...doc.sections[found.sectionIndex]!.nodes];
  nodes[found.nodeIndex] = { ...found.task, rawText };
  return withSectionNodes(doc, new Map([[found.sectionIndex, nodes]]));
}

/** Removes the task line; the lines around it stay. */
export function deleteTask(doc: TodoDoc, taskId: string): TodoDoc {
  const found = findTask(doc, taskId);
  if (!found) return doc;
  const nodes = removedAt(doc.sections[found.sectionIndex]!.nodes, found.nodeIndex);
  return withSectionNodes(doc, new Map([[found.sectionIndex, nodes]]));
}

/**
 * The title of the first titled section whose title contains "complet" in any case, or the
 * fallback when there is none.
 */
export function completedSectionTitle(doc: TodoDoc, fallback: string): string {
  const section = doc.sections.find(
    ({ title }) => title !== undefined && title.toLowerCase().includes('complet'),
  );
  return section?.title ?? fallback;
}

/**
 * Flips the task's check. A task that becomes checked moves, without its indent, to the top of
 * the tasks of the first section titled `completedTitle` (ignoring case), when there is one.
 */
export function completeTask(doc: TodoDoc, taskId: string, completedTitle: string): TodoDoc {
  const found = findTask(doc, taskId);
  if (!found) return doc;
  const { sectionIndex, nodeIndex, task } = found;
  const checked = !task.checked;
  const wanted = completedTitle.toLowerCase();
  const target = checked
    ? doc.sections.findIndex(({ title }) => title !== undefined && title.toLowerCase() === wanted)
    : -1;
  const source = doc.sections[sectionIndex]!.nodes;

  if (target < 0) {
    const nodes = [...source];
    nodes[nodeIndex] = { ...task, checked };
    return withSectionNodes(doc, new Map([[sectionIndex, nodes]]));
  }
  const moved: TaskNode = { ...task, checked, indent: '' };
  const left = removedAt(source, nodeIndex);
  const changes = new Map([[sectionIndex, left]]);
  // A task already in the completed section goes to the top of that section's tasks.
  const into = target === sectionIndex ? left : doc.sections[target]!.nodes;
  changes.set(target, insertedAt(into, prependIndex(into), moved));
  return withSectionNodes(doc, changes);
}

/** Moves the task, without its indent, to the end of another section's tasks. */
export function moveTaskToSection(doc: TodoDoc, taskId: string, sectionId: string): TodoDoc {
  const found = findTask(doc, taskId);
  const target = findSectionIndex(doc, sectionId);
  if (!found || target < 0 || target === found.sectionIndex) return doc;
  const into = doc.sections[target]!.nodes;
  return withSectionNodes(
    doc,
    new Map([
      [found.sectionIndex, removedAt(doc.sections[found.sectionIndex]!.nodes, found.nodeIndex)],
      [target, insertedAt(into, appendIndex(into), withoutIndent(found.task))],
    ]),
  );
}
