import type { Block } from './block';

/** The block that gets the input focus and a character offset into its Markdown text. */
export interface Caret {
  readonly id: string;
  readonly offset: number;
}

/** A new block list and the caret to place in it. */
export interface EditResult {
  readonly blocks: readonly Block[];
  readonly caret: Caret;
}

/** The block at `index`, or a clear error for an index outside the list. */
export function blockAt(blocks: readonly Block[], index: number): Block {
  const block = blocks[index];
  if (!block) throw new RangeError(`No block at index ${index} of ${blocks.length}`);
  return block;
}

/** The list with the block at `index` replaced; the same list when the block is unchanged. */
export function replaceBlock(
  blocks: readonly Block[],
  index: number,
  block: Block,
): readonly Block[] {
  if (sameBlock(blocks[index], block)) return blocks;
  return [...blocks.slice(0, index), block, ...blocks.slice(index + 1)];
}

function sameBlock(a: Block | undefined, b: Block): boolean {
  if (a === b) return true;
  if (!a) return false;
  const keysA = Object.keys(a) as (keyof Block)[];
  return keysA.length === Object.keys(b).length && keysA.every((key) => a[key] === b[key]);
}

/** The block as a paragraph with the same id and text. */
export function asParagraph(block: Block): Block {
  return block.type === 'paragraph' ? block : { id: block.id, type: 'paragraph', text: block.text };
}
