import { nextBlockId } from './blockId';

/** A bullet character as found in the source. */
export type BulletMarker = '-' | '*' | '+';

interface BlockFields {
  /** Identity while the editor is open; never written to Markdown. */
  readonly id: string;
  /** The content in Markdown source form; inline marks stay in source form. */
  readonly text: string;
}

export interface ParagraphBlock extends BlockFields {
  readonly type: 'paragraph';
}

export interface HeadingBlock extends BlockFields {
  readonly type: 'heading';
  /** 1 to 6. */
  readonly level: number;
}

export interface ListBlock extends BlockFields {
  readonly type: 'list';
  readonly ordered: boolean;
  /** Nesting depth; 0 is the outermost level. */
  readonly depth: number;
  /** Null for a plain item, false or true for a task item. */
  readonly checked: boolean | null;
  /** The bullet read from the source; absent on numbered and newly made items. */
  readonly marker?: BulletMarker;
  /** A trailing backslash of the item line, with the whitespace before it, written back verbatim. */
  readonly hardBreak?: string;
  /** A blank line separated this item from a preceding list item. */
  readonly spaced?: boolean;
}

export interface QuoteBlock extends BlockFields {
  readonly type: 'quote';
}

export interface CodeBlock extends BlockFields {
  readonly type: 'code';
  readonly lang: string | null;
}

export interface RuleBlock extends BlockFields {
  readonly type: 'rule';
}

/** Markdown kept verbatim: a line holding a single image, or a table. */
export interface RawBlock extends BlockFields {
  readonly type: 'raw';
}

export type Block =
  ParagraphBlock | HeadingBlock | ListBlock | QuoteBlock | CodeBlock | RuleBlock | RawBlock;

export type BlockType = Block['type'];

/** A new paragraph with a fresh id. */
export function paragraphBlock(text = ''): ParagraphBlock {
  return { id: nextBlockId(), type: 'paragraph', text };
}

/** The block with `text` replaced and every other field kept; the same block when equal. */
export function withText<B extends Block>(block: B, text: string): B {
  return block.text === text ? block : { ...block, text };
}
