import type { ListItem, TreeNode } from './browserTypes';

// What a poll compares: a list that reads the same gives the same text.

export function flatSignature(items: readonly ListItem[]): string {
  const parts = items.map(
    ({ document }) => `${document.id}@${document.updatedAt ?? ''}:${document.title}`,
  );
  return `flat:${parts.join('|')}`;
}

function nodesSignature(nodes: readonly TreeNode[]): string {
  return nodes
    .map((node) => `${node.id}:${node.title}(${nodesSignature(node.children ?? [])})`)
    .join('|');
}

export function treeSignature(nodes: readonly TreeNode[]): string {
  return `tree:${nodesSignature(nodes)}`;
}
