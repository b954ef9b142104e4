// Which rows of the to-do list are in the page: the ones in view, a few around them, and any
// that must stay wherever the list is scrolled.

import { defaultRangeExtractor, type Range } from '@tanstack/react-virtual';
import type { TodoRow } from './todoRows';

/** Rows drawn beyond each edge of the view, so a short scroll never shows a gap. */
export const OVERSCAN_ROWS = 8;
/**
 * Rows drawn beyond each edge while a row is dragged: a dragged row can only be dropped on rows
 * that are in the page and measured, and a drag moved by the keyboard or scrolling the list by
 * itself reaches rows faster than they could be drawn once they come into view.
 */
export const DRAGGING_OVERSCAN_ROWS = 40;

/** Heights a row of each kind usually has, until the row has been measured. */
export const ESTIMATED_ROW_PX: Record<TodoRow['kind'], number> = {
  header: 52,
  task: 43,
  empty: 37,
};

/**
 * The rows to draw: the range in view and the `pinned` indexes (the row being dragged, edited
 * or focused), which must stay in the page even when scrolled away, in list order.
 */
export function withPinned(pinned: readonly number[]): (range: Range) => number[] {
  return (range) => {
    const shown = defaultRangeExtractor(range);
    const extra = pinned.filter(
      (index) => index >= 0 && index < range.count && !shown.includes(index),
    );
    return extra.length === 0 ? shown : [...shown, ...extra].sort((a, b) => a - b);
  };
}

/**
 * A row's height as laid out, leaving out the transforms that dragging puts on rows (the
 * dragged row is drawn larger than its place).
 */
export function layoutHeight(element: Element, entry?: ResizeObserverEntry): number {
  const box = entry?.borderBoxSize?.[0];
  return box ? box.blockSize : (element as HTMLElement).offsetHeight;
}
