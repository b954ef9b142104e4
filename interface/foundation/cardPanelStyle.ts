import type { CSSProperties } from 'react';
import type { Palette } from './theme';

/**
 * The panel of a dialog that stands as a card `top` pixels below the top of the window, centred
 * across it and at most `maxWidth` wide, with a margin beside it in a narrow window.
 */
export function cardPanel(
  palette: Readonly<Palette>,
  top: number,
  maxWidth: number,
): CSSProperties {
  return {
    top,
    left: 24,
    right: 24,
    maxWidth,
    margin: '0 auto',
    boxSizing: 'border-box',
    padding: 20,
    borderRadius: 16,
    border: `1px solid ${palette.rule}`,
    background: palette.sheet,
  };
}
