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
  const { sections } = doc;
  const sectionIndexById = new Map(sections.map((section, index) => [section.id, index]));
  // Every task gets an ordinal, so one map serves all the lookups by id.
  const ordinalById = new Map<string, number>();
  const taskAt: TaskNode[] = [];
  const homeAt: number[] = [];
  sections.forEach(({ nodes }, sectionIndex) => {
    for (const node of nodes) {
      if (node.type !== 'task') continue;
      ordinalById.set(node.id, taskAt.length);
      taskAt.push(node);
      homeAt.push(sectionIndex);
    }
  });

  // Tasks listed before the first header belong to the first listed section.
  const first = order.find((entry) => entry.type === 'section' && sectionIndexById.has(entry.id));
  if (!first) return doc;
  let current = sectionIndexById.get(first.id)!;
  const listed = new Uint8Array(taskAt.length);
  const assigned: TaskNode[][] = sections.map(() => []);
  const rebuild: boolean[] = sections.map(() => false);
  for (const entry of order) {
    if (entry.type === 'section') {
      current = sectionIndexById.get(entry.id) ?? current;
      continue;
    }
    const ordinal = ordinalById.get(entry.id);
    if (ordinal === undefined || listed[ordinal]) continue;
    listed[ordinal] = 1;
    const task = taskAt[ordinal]!;
    const from = homeAt[ordinal]!;
    assigned[current]!.push(from === current ? task : withoutIndent(task));
    rebuild[from] = rebuild[current] = true;
  }

  const changes = new Map<number, readonly TodoNode[]>();
  sections.forEach(({ nodes }, index) => {
    if (!rebuild[index]) return;
    const unlisted = nodes.filter(
      (node) => node.type === 'task' && !listed[ordinalById.get(node.id)!],
    );
    changes.set(index, rebuilt(nodes, [...assigned[index]!, ...unlisted]));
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
