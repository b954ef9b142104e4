import type { CSSProperties } from 'react';
import type { Palette } from './theme';

/** The panel of a sheet that rises from the bottom of the window, for every sheet the app shows. */
export function bottomSheetPanel(palette: Readonly<Palette>): CSSProperties {
  return {
    left: 0,
    right: 0,
    bottom: 0,
    maxHeight: '100%',
    overflowY: 'auto',
    boxSizing: 'border-box',
    padding: '10px 20px 24px',
    background: palette.sheet,
    border: `1px solid ${palette.rule}`,
    borderTopLeftRadius: 20,
    borderTopRightRadius: 20,
  };
}

/** The small bar at the top of a bottom sheet. */
export function bottomSheetGrabBar(palette: Readonly<Palette>): CSSProperties {
  return { width: 36, height: 4, borderRadius: 2, background: palette.rule, margin: '0 auto 12px' };
}
