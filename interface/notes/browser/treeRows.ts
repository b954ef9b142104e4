import type { DocumentSummary, ListItem, TreeNode } from './browserTypes';

/** The node's icon, else the emoji older servers wrote, else null. */
function nodeIcon(node: TreeNode): string | null {
  return node.icon || node.emoji || null;
}

/**
 * The rows of a document tree: every node in order, each followed by its children when it is
 * expanded, recursively. Rows carry their depth, whether they have children and whether they are
 * open.
 */
export function flattenTree(
  nodes: readonly TreeNode[],
  expandedIds: ReadonlySet<string>,
  collectionId: string | null,
): ListItem[] {
  const items: ListItem[] = [];
  // An explicit stack rather than recursion: a tree of any depth cannot exhaust the call stack.
  const stack: { node: TreeNode; depth: number }[] = [];
  for (let i = nodes.length - 1; i >= 0; i--) stack.push({ node: nodes[i]!, depth: 0 });
  while (stack.length > 0) {
    const { node, depth } = stack.pop()!;
    // Nodes come from the server or the device as they were stored: children may be missing.
    const children = Array.isArray(node.children) ? node.children : [];
    const hasChildren = children.length > 0;
    const expanded = hasChildren && expandedIds.has(node.id);
    const document: DocumentSummary = {
      id: node.id,
      title: typeof node.title === 'string' ? node.title : '',
      icon: nodeIcon(node),
      collectionId,
    };
    items.push({ document, depth, hasChildren, expanded });
    if (!expanded) continue;
    for (let i = children.length - 1; i >= 0; i--) {
      stack.push({ node: children[i]!, depth: depth + 1 });
    }
  }
  return items;
}

/**
 * The tree without every node whose id is `id`, subtree included. The same tree comes back when
 * no node has that id, and untouched branches are shared.
 */
export function pruneTree(nodes: readonly TreeNode[], id: string): TreeNode[] {
  let changed = false;
  const kept: TreeNode[] = [];
  for (const node of nodes) {
    if (node.id === id) {
      changed = true;
      continue;
    }
    const children = Array.isArray(node.children) ? node.children : [];
    const pruned = children.length > 0 ? pruneTree(children, id) : children;
    if (pruned !== children) {
      changed = true;
      kept.push({ ...node, children: pruned });
    } else {
      kept.push(node);
    }
  }
  return changed ? kept : (nodes as TreeNode[]);
}
