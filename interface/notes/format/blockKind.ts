import type { Block } from './block';
import type { EditResult } from './editResult';
import { blockAt, replaceBlock } from './editResult';

/** What the toolbar can turn a block into. */
export type BlockKind =
  | { readonly type: 'heading'; readonly level: number }
  | { readonly type: 'list'; readonly ordered: boolean; readonly checked: boolean | null }
  | { readonly type: 'quote' }
  | { readonly type: 'code' }
  | { readonly type: 'paragraph' };

const PARAGRAPH: BlockKind = { type: 'paragraph' };

/**
 * Whether the block is of that kind: a heading of the same level, a list item of the same
 * numbering and task-ness, or any other block of the same type.
 */
export function isKindActive(block: Block | null, kind: BlockKind): boolean {
  if (!block) return false;
  switch (kind.type) {
    case 'heading':
      return block.type === 'heading' && block.level === kind.level;
    case 'list':
      return (
        block.type === 'list' &&
        block.ordered === kind.ordered &&
        (block.checked === null) === (kind.checked === null)
      );
    default:
      return block.type === kind.type;
  }
}

/**
 * Rebuilds the block as the kind, keeping its id and text; a block already of that kind becomes a
 * paragraph, so a second press of the same toolbar button switches it back.
 */
export function setBlockKind(blocks: readonly Block[], index: number, kind: BlockKind): EditResult {
  const block = blockAt(blocks, index);
  const target = isKindActive(block, kind) ? PARAGRAPH : kind;
  return {
    blocks: replaceBlock(blocks, index, rebuilt(block, target)),
    caret: { id: block.id, offset: block.text.length },
  };
}

function rebuilt(block: Block, kind: BlockKind): Block {
  const { id, text } = block;
  switch (kind.type) {
    case 'heading':
      return { id, type: 'heading', level: kind.level, text };
    case 'list': {
      const wasTask = block.type === 'list' && block.checked !== null;
      return {
        id,
        type: 'list',
        text,
        ordered: kind.ordered,
        depth: block.type === 'list' ? block.depth : 0,
        checked: kind.checked === null ? null : wasTask ? block.checked : false,
      };
    }
    case 'quote':
      return { id, type: 'quote', text };
    case 'code':
      return { id, type: 'code', lang: null, text };
    case 'paragraph':
      return { id, type: 'paragraph', text };
  }
}
