import type { Block, ListBlock, QuoteBlock } from './block';
import { paragraphBlock, withText } from './block';
import { nextBlockId } from './blockId';
import type { EditResult } from './editResult';
import { asParagraph, blockAt, replaceBlock } from './editResult';
import { parseNoteBlocks } from './parseNoteBlocks';

/**
 * A line feed typed or pasted into a block, with the text before and after the caret. An empty
 * list item or quote is stepped out of; otherwise the block keeps the text before and what
 * follows goes into new blocks after it: the blocks read from it when it holds line feeds (a
 * paste), else one continuation block of the same kind.
 */
export function splitBlock(
  blocks: readonly Block[],
  index: number,
  before: string,
  after: string,
): EditResult {
  const block = blockAt(blocks, index);
  if (before === '' && after === '' && (block.type === 'list' || block.type === 'quote')) {
    return {
      blocks: replaceBlock(blocks, index, stepOut(block)),
      caret: { id: block.id, offset: 0 },
    };
  }
  const pasted = after.includes('\n') ? parseNoteBlocks(after) : [];
  const last = pasted[pasted.length - 1];
  const inserted = last ? pasted : [continuation(block, after)];
  const caret = last
    ? { id: last.id, offset: last.text.length }
    : { id: (inserted[0] as Block).id, offset: 0 };
  return {
    blocks: [
      ...blocks.slice(0, index),
      withText(block, before),
      ...inserted,
      ...blocks.slice(index + 1),
    ],
    caret,
  };
}

/**
 * One step out of a list item or quote, in place: a task item becomes a plain item, a nested
 * item moves one level out, anything else becomes a paragraph.
 */
export function stepOut(block: ListBlock | QuoteBlock): Block {
  if (block.type === 'list' && block.checked !== null) return { ...block, checked: null };
  if (block.type === 'list' && block.depth > 0) return { ...block, depth: block.depth - 1 };
  return asParagraph(block);
}

function continuation(block: Block, text: string): Block {
  if (block.type === 'list') {
    return {
      id: nextBlockId(),
      type: 'list',
      text,
      ordered: block.ordered,
      depth: block.depth,
      checked: block.checked === null ? null : false,
    };
  }
  if (block.type === 'quote') return { id: nextBlockId(), type: 'quote', text };
  return paragraphBlock(text);
}

/**
 * Where a line feed was inserted when a block edited as plain Markdown changed from `before` to
 * `after`: its position in `after`, or null. A line feed that replaced a selection at least as
 * long is not seen and stays in the text.
 */
export function insertedNewline(before: string, after: string): number | null {
  if (after.length <= before.length) return null;
  let prefix = 0;
  while (prefix < before.length && before[prefix] === after[prefix]) prefix += 1;
  const inserted = after.slice(prefix, after.length - (before.length - prefix));
  const feed = inserted.indexOf('\n');
  return feed < 0 ? null : prefix + feed;
}
