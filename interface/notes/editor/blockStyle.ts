// How the blocks of a note look: text sizes and faces by block type, the space above each block,
// list indentation, quotes and code boxes. The same styles serve the formatted block and its
// input, so a block does not move when it gets the focus.

import type { CSSProperties } from 'react';
import { FONTS } from '../../foundation/fonts';
import type { Palette } from '../../foundation/theme';
import type { Block } from '../format/block';

export const BODY_TEXT = { fontSize: 15, lineHeight: '23px' } as const;
export const CODE_TEXT = { fontFamily: FONTS.mono, fontSize: 12.5, lineHeight: '19px' } as const;
/** Heading sizes for levels 1 to 6. */
export const HEADING_SIZES: readonly number[] = [24, 19, 16, 15, 14, 13];
/** Indentation of a list item per depth level. */
export const LIST_INDENT = 18;
/** Height of the empty area under the last block. */
export const TAIL_HEIGHT = 120;

export const SPACE_ABOVE: Readonly<Record<Block['type'], number>> = {
  paragraph: 10,
  heading: 20,
  list: 3,
  quote: 12,
  code: 12,
  rule: 16,
  raw: 12,
};

export function headingText(level: number): CSSProperties {
  const size = HEADING_SIZES[Math.min(Math.max(level, 1), 6) - 1] as number;
  return {
    fontFamily: FONTS.display,
    fontWeight: 700,
    fontSize: size,
    lineHeight: `${Math.round(size * 1.3)}px`,
  };
}

/** The text style of a block, shown or edited: face, size, line height, colour. */
export function blockText(block: Block, palette: Palette): CSSProperties {
  switch (block.type) {
    case 'heading':
      return { ...headingText(block.level), color: palette.ink };
    case 'code':
    case 'raw':
      return { ...CODE_TEXT, color: palette.ink };
    case 'quote':
      return { ...BODY_TEXT, fontStyle: 'italic', color: palette.subtle };
    case 'list':
      return block.checked
        ? { ...BODY_TEXT, color: palette.done, textDecorationLine: 'line-through' }
        : { ...BODY_TEXT, color: palette.ink };
    default:
      return { ...BODY_TEXT, color: palette.ink };
  }
}

/** The rounded box of code and raw blocks. */
export function codeBox(palette: Palette): CSSProperties {
  return { borderRadius: 10, padding: 12, background: palette.field };
}

/** The left rule of a quote. */
export function quoteRule(palette: Palette): CSSProperties {
  return { borderLeft: `2px solid ${palette.rule}`, paddingLeft: 12 };
}
