// Where a task goes when it enters a section. Tasks gather below the section's prose, so text
// the user wrote under a heading stays above the list it introduces.

import type { TodoNode } from './todoDoc';

function isBlank(line: string): boolean {
  return line.trim() === '';
}

/** Right after the section's last non-blank other line, or at its start if it has none. */
export function afterProseIndex(nodes: readonly TodoNode[]): number {
  for (let i = nodes.length - 1; i >= 0; i--) {
    const node = nodes[i]!;
    if (node.type === 'raw' && !isBlank(node.line)) return i + 1;
  }
  return 0;
}

/** Right after the section's last task, or after the prose if it has no task. */
export function appendIndex(nodes: readonly TodoNode[]): number {
  for (let i = nodes.length - 1; i >= 0; i--) {
    if (nodes[i]!.type === 'task') return i + 1;
  }
  return afterProseIndex(nodes);
}

/** Right before the section's first task, or after the prose if it has no task. */
export function prependIndex(nodes: readonly TodoNode[]): number {
  const first = nodes.findIndex((node) => node.type === 'task');
  return first >= 0 ? first : afterProseIndex(nodes);
}

/** A copy of `nodes` with `node` inserted at `index`. */
export function insertedAt(
  nodes: readonly TodoNode[],
  index: number,
  node: TodoNode,
): readonly TodoNode[] {
  return [...nodes.slice(0, index), node, ...nodes.slice(index)];
}
