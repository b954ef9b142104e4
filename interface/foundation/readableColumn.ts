import type { CSSProperties } from 'react';

/**
 * The widest a screen's column of content grows: on a wide or maximised window the rows stay this
 * wide and centred, so a section's count and add button stay near its title.
 */
export const READABLE_COLUMN_PX = 640;

/** The style of a block that holds the column, with `paddingX` on each side of the content. */
export function readableColumn(paddingX = 0): CSSProperties {
  return {
    width: '100%',
    maxWidth: READABLE_COLUMN_PX + 2 * paddingX,
    marginInline: 'auto',
    boxSizing: 'border-box',
  };
}
