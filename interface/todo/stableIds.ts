// Carrying row identity across reloads: when a new text replaces the shown document, sections
// and lines that are still there keep the ids they had, so the screen keeps their rows.

import type { TodoDoc, TodoNode, TodoSection } from './todoDoc';

// Keys join their parts with NUL, which cannot occur inside a heading or a line of text that
// matters here. The check state is left out so a task ticked elsewhere keeps its id.
function sectionKey(section: TodoSection): string {
  return `section\0${section.headingLine ?? ''}`;
}

function nodeKey(node: TodoNode): string {
  return node.type === 'task' ? `task\0${node.indent}\0${node.rawText}` : `raw\0${node.line}`;
}

/** Equal keys pair up in order: the first new one takes the first old one, and so on. */
class Queues<T> {
  private readonly byKey = new Map<string, { items: T[]; next: number }>();

  constructor(items: readonly T[], key: (item: T) => string) {
    for (const item of items) {
      const k = key(item);
      const queue = this.byKey.get(k);
      if (queue) queue.items.push(item);
      else this.byKey.set(k, { items: [item], next: 0 });
    }
  }

  take(k: string): T | undefined {
    const queue = this.byKey.get(k);
    if (!queue || queue.next >= queue.items.length) return undefined;
    return queue.items[queue.next++];
  }
}

/** Whether two lines have the same key, compared field by field without building it. */
function sameKey(a: TodoNode, b: TodoNode): boolean {
  if (a.type === 'raw') return b.type === 'raw' && a.line === b.line;
  return b.type === 'task' && a.indent === b.indent && a.rawText === b.rawText;
}

/** A new line with the id of the old one it matched; the old record itself if nothing differs. */
function carried(match: TodoNode, node: TodoNode): TodoNode {
  const unchanged =
    match.type === 'raw' || (node.type === 'task' && match.checked === node.checked);
  return unchanged ? match : { ...node, id: match.id };
}

function carryNodes(previous: TodoSection, next: TodoSection): TodoSection {
  const before = previous.nodes;
  const after = next.nodes;
  let nodes: TodoNode[];
  // Most sections come back with the same lines in the same order, which pair up by position.
  if (before.length === after.length && after.every((node, i) => sameKey(before[i]!, node))) {
    nodes = after.map((node, i) => carried(before[i]!, node));
  } else {
    const queues = new Queues(before, nodeKey);
    nodes = after.map((node) => {
      const match = queues.take(nodeKey(node));
      return match ? carried(match, node) : node;
    });
  }
  const unchanged = nodes.length === before.length && nodes.every((node, i) => node === before[i]);
  return unchanged ? previous : { ...next, id: previous.id, nodes };
}

/**
 * The `next` document with the ids of `previous` carried over: sections are matched by heading
 * line, and lines only inside a matched section. Records equal to the shown ones are the shown
 * records themselves; when nothing differs at all, `previous` itself is returned.
 */
export function withStableIds(previous: TodoDoc, next: TodoDoc): TodoDoc {
  const queues = new Queues(previous.sections, sectionKey);
  const sections = next.sections.map((section) => {
    const match = queues.take(sectionKey(section));
    return match ? carryNodes(match, section) : section;
  });
  const unchanged =
    sections.length === previous.sections.length &&
    sections.every((section, i) => section === previous.sections[i]);
  return unchanged ? previous : { sections };
}
