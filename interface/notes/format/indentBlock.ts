import type { Block } from './block';
import type { EditResult } from './editResult';
import { asParagraph, blockAt, replaceBlock } from './editResult';

/**
 * Moves a list item one level in (+1) or out (-1), at most one level deeper than a list item
 * right before it; outdenting an outermost item makes it a paragraph. Null for other blocks and
 * when the depth stays the same.
 */
export function indentBlock(
  blocks: readonly Block[],
  index: number,
  delta: number,
): EditResult | null {
  const block = blockAt(blocks, index);
  if (block.type !== 'list') return null;
  const caret = { id: block.id, offset: block.text.length };
  if (delta < 0 && block.depth === 0) {
    return { blocks: replaceBlock(blocks, index, asParagraph(block)), caret };
  }
  const previous = blocks[index - 1];
  const deepest = previous?.type === 'list' ? previous.depth + 1 : 0;
  const depth = Math.min(Math.max(block.depth + delta, 0), deepest);
  if (depth === block.depth) return null;
  return { blocks: replaceBlock(blocks, index, { ...block, depth }), caret };
}
