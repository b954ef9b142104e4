import type { Block } from './block';

/**
 * The number shown and written for each numbered item, null for every other block. Items count
 * from 1 per depth; deeper items leave the outer count alone, a bullet at the same depth or any
 * block that is not a list item starts it again.
 */
export function listNumbers(blocks: readonly Block[]): (number | null)[] {
  const counters = new Map<number, number>();
  return blocks.map((block) => {
    if (block.type !== 'list') {
      counters.clear();
      return null;
    }
    for (const depth of counters.keys()) if (depth > block.depth) counters.delete(depth);
    if (!block.ordered) {
      counters.delete(block.depth);
      return null;
    }
    const number = (counters.get(block.depth) ?? 0) + 1;
    counters.set(block.depth, number);
    return number;
  });
}
