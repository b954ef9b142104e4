import type { Block } from '../block';
import { parseNoteBlocks } from '../parseNoteBlocks';
import { serializeNoteBlocks } from '../serializeNoteBlocks';

type WithoutId<B> = B extends Block ? Omit<B, 'id'> : never;

/** A block without its id, for comparing readings that differ only in ids. */
export type BlockShape = WithoutId<Block>;

export function shapes(blocks: readonly Block[]): BlockShape[] {
  return blocks.map(({ id: _id, ...shape }) => shape as BlockShape);
}

/** The blocks `markdown` reads as, without their ids. */
export const readShapes = (markdown: string) => shapes(parseNoteBlocks(markdown));

/** `markdown` read and written back. */
export const rewrite = (markdown: string) => serializeNoteBlocks(parseNoteBlocks(markdown));

/** Shorthands for expected blocks. */
export const para = (text: string): BlockShape => ({ type: 'paragraph', text });
export const heading = (level: number, text: string): BlockShape => ({
  type: 'heading',
  level,
  text,
});
export const quote = (text: string): BlockShape => ({ type: 'quote', text });
export const code = (text: string, lang: string | null = null): BlockShape => ({
  type: 'code',
  lang,
  text,
});
export const rule: BlockShape = { type: 'rule', text: '' };
export const raw = (text: string): BlockShape => ({ type: 'raw', text });
export const item = (
  text: string,
  fields: Partial<Omit<Extract<BlockShape, { type: 'list' }>, 'type' | 'text'>> = {},
): BlockShape => ({ type: 'list', text, ordered: false, depth: 0, checked: null, ...fields });
