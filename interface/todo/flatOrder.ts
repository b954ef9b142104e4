// Applying the outcome of a drag: the screen hands over its visible rows in their new order,
// headers as section entries and task rows as task entries, and every task lands in the
// section whose header precedes it.

import { afterProseIndex } from './placement';
import type { TaskNode, TodoDoc, TodoNode } from './todoDoc';
import { withoutIndent, withSectionNodes } from './todoEdits';

export type FlatEntry =
  | { readonly type: 'section'; readonly id: string }
  | { readonly type: 'task'; readonly id: string };

/**
 * Reorders tasks as listed in `order`. Listed tasks come first in their section, in the listed
 * order; a section's unlisted tasks (those of a collapsed section) follow in their old order.
 * Every section that receives or lists a task is rebuilt, so the result is a new document even
 * when no task moved. Entries naming nothing are ignored, a task listed twice counts once, and
 * an order without any known section changes nothing.
 */
export function applyFlatOrder(doc: TodoDoc, order: readonly FlatEntry[]): TodoDoc {
  const sectionIndexById = new Map(doc.sections.map((section, index) => [section.id, index]));
  const home = new Map<string, { task: TaskNode; sectionIndex: number }>();
  doc.sections.forEach(({ nodes }, sectionIndex) => {
    for (const node of nodes)
      if (node.type === 'task') home.set(node.id, { task: node, sectionIndex });
  });

  // Tasks listed before the first header belong to the first listed section.
  const first = order.find((entry) => entry.type === 'section' && sectionIndexById.has(entry.id));
  if (!first) return doc;
  let current = sectionIndexById.get(first.id)!;
  const assigned = new Map<number, TaskNode[]>();
  const listed = new Set<string>();
  const listedFrom = new Set<number>();
  for (const entry of order) {
    if (entry.type === 'section') {
      current = sectionIndexById.get(entry.id) ?? current;
      continue;
    }
    const found = home.get(entry.id);
    if (!found || listed.has(entry.id)) continue;
    listed.add(entry.id);
    listedFrom.add(found.sectionIndex);
    const task = found.sectionIndex === current ? found.task : withoutIndent(found.task);
    const tasks = assigned.get(current);
    if (tasks) tasks.push(task);
    else assigned.set(current, [task]);
  }

  const changes = new Map<number, readonly TodoNode[]>();
  doc.sections.forEach(({ nodes }, index) => {
    if (!assigned.has(index) && !listedFrom.has(index)) return;
    const tasks = [
      ...(assigned.get(index) ?? []),
      ...nodes.filter((node) => node.type === 'task' && !listed.has(node.id)),
    ];
    changes.set(index, rebuilt(nodes, tasks));
  });
  return changes.size === 0 ? doc : withSectionNodes(doc, changes);
}

/**
 * The section's other lines with `tasks` as one block: where its first task stood, so the lines
 * that followed or separated its tasks come after the block; or after the prose if it had none.
 */
function rebuilt(nodes: readonly TodoNode[], tasks: readonly TodoNode[]): readonly TodoNode[] {
  const firstTask = nodes.findIndex((node) => node.type === 'task');
  if (firstTask < 0) {
    const at = afterProseIndex(nodes);
    return [...nodes.slice(0, at), ...tasks, ...nodes.slice(at)];
  }
  const after = nodes.slice(firstTask).filter((node) => node.type === 'raw');
  return [...nodes.slice(0, firstTask), ...tasks, ...after];
}
