import type { Block } from './block';
import { withText } from './block';
import type { EditResult } from './editResult';
import { asParagraph, blockAt, replaceBlock } from './editResult';
import { stepOut } from './splitBlock';

/**
 * Backspace at the start of a block. A block that is not a paragraph is turned into one (a list
 * item steps out one level); a paragraph removes a rule before it, moves the caret into a code
 * or raw block before it, or joins the block before it. Null when there is nothing to do.
 */
export function mergeBackward(blocks: readonly Block[], index: number): EditResult | null {
  const block = blockAt(blocks, index);
  if (block.type === 'rule') return null;
  if (block.type !== 'paragraph') {
    const converted = block.type === 'list' ? stepOut(block) : asParagraph(block);
    return { blocks: replaceBlock(blocks, index, converted), caret: { id: block.id, offset: 0 } };
  }
  const previous = blocks[index - 1];
  if (!previous) return null;
  if (previous.type === 'rule') {
    return {
      blocks: [...blocks.slice(0, index - 1), ...blocks.slice(index)],
      caret: { id: block.id, offset: 0 },
    };
  }
  if (previous.type === 'code' || previous.type === 'raw') {
    return { blocks, caret: { id: previous.id, offset: previous.text.length } };
  }
  const joined: Block = withText(previous, previous.text + block.text);
  return {
    blocks: [...blocks.slice(0, index - 1), joined, ...blocks.slice(index + 1)],
    caret: { id: previous.id, offset: previous.text.length },
  };
}
