import type { Block } from './block';
import { blockAt, replaceBlock } from './editResult';

/** Ticks or unticks a task item; any other block leaves the same list. */
export function toggleChecked(blocks: readonly Block[], index: number): readonly Block[] {
  const block = blockAt(blocks, index);
  if (block.type !== 'list' || block.checked === null) return blocks;
  return replaceBlock(blocks, index, { ...block, checked: !block.checked });
}
