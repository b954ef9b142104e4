// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { TreeNode } from './browserTypes';
import { flattenTree, pruneTree } from './treeRows';

const node = (id: string, children: TreeNode[] = [], extra: Partial<TreeNode> = {}): TreeNode => ({
  id,
  title: id.toUpperCase(),
  children,
  ...extra,
});

const TREE = [
  node('a', [node('a1', [node('a1x')]), node('a2')], { icon: '📁' }),
  node('b', [], { emoji: '🌱' }),
  node('c', [node('c1')]),
];

const rows = (expanded: string[]) =>
  flattenTree(TREE, new Set(expanded), 'col').map(
    (item) =>
      `${'  '.repeat(item.depth!)}${item.document.id}${item.hasChildren ? (item.expanded ? '-' : '+') : ''}`,
  );

describe('flattenTree', () => {
  it('shows the children of expanded nodes only, at their depth, in order', () => {
    expect(rows([])).toEqual(['a+', 'b', 'c+']);
    expect(rows(['a'])).toEqual(['a-', '  a1+', '  a2', 'b', 'c+']);
    expect(rows(['a', 'a1', 'c'])).toEqual(['a-', '  a1-', '    a1x', '  a2', 'b', 'c-', '  c1']);
    // An expanded node inside a collapsed one stays hidden; a leaf in the set is not "expanded".
    expect(rows(['a1', 'b'])).toEqual(['a+', 'b', 'c+']);
  });

  it('gives each row the icon, else the old emoji, and the collection', () => {
    const [a, b, c] = flattenTree(TREE, new Set(), 'col');
    expect(a!.document).toEqual({ id: 'a', title: 'A', icon: '📁', collectionId: 'col' });
    expect(b!.document.icon).toBe('🌱');
    expect(c!.document.icon).toBeNull();
    expect(c!.document).not.toHaveProperty('updatedAt');
  });

  it('reads nodes without children or title, as an older or damaged copy may hold them', () => {
    const odd = [{ id: 'x' } as unknown as TreeNode, node('y', [])];
    expect(
      flattenTree(odd, new Set(['x']), null).map((i) => [i.document.title, i.hasChildren]),
    ).toEqual([
      ['', false],
      ['Y', false],
    ]);
    expect(pruneTree(odd, 'y')).toEqual([{ id: 'x' }]);
  });

  it('reads a tree far deeper than the call stack', () => {
    let deep = node('leaf');
    const ids = ['leaf'];
    for (let level = 0; level < 20_000; level++) {
      deep = node(`n${level}`, [deep]);
      ids.push(`n${level}`);
    }
    const items = flattenTree([deep], new Set(ids), null);
    expect(items).toHaveLength(20_001);
    expect(items.at(-1)!.depth).toBe(20_000);
  });
});

describe('pruneTree', () => {
  it('removes every node with the id, with its subtree, at any depth', () => {
    const twice = [node('x', [node('dup', [node('under')])]), node('dup')];
    expect(pruneTree(twice, 'dup')).toEqual([node('x')]);
    expect(
      flattenTree(pruneTree(TREE, 'a1'), new Set(['a']), null).map((i) => i.document.id),
    ).toEqual(['a', 'a2', 'b', 'c']);
  });

  it('returns the same tree when nothing has the id, and shares untouched branches', () => {
    expect(pruneTree(TREE, 'nothing')).toBe(TREE);
    const pruned = pruneTree(TREE, 'c1');
    expect(pruned[0]).toBe(TREE[0]);
    expect(pruned[2]!.children).toEqual([]);
  });
});
