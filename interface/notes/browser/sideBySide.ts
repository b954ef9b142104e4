import { useSyncExternalStore } from 'react';

/** The narrowest window that shows the notes list and the open note side by side. */
export const SIDE_BY_SIDE_MIN_PX = 880;
/** The list's column beside an open note: a share of the window, within these bounds. */
export const LIST_PANE_MIN_PX = 300;
export const LIST_PANE_MAX_PX = 400;
export const LIST_PANE_SHARE = 0.34;

const QUERY = `(min-width: ${SIDE_BY_SIDE_MIN_PX}px)`;

// One query object for the page, asked again only when the page's matchMedia is replaced.
let cached: { from: typeof globalThis.matchMedia; query: MediaQueryList | null } | null = null;

function wideQuery(): MediaQueryList | null {
  const match = globalThis.matchMedia;
  if (typeof match !== 'function') return null;
  if (cached?.from === match) return cached.query;
  let query: MediaQueryList | null = null;
  try {
    query = match.call(globalThis, QUERY);
  } catch {
    // A page that cannot answer the query gets the single column, which fits any width.
  }
  cached = { from: match, query };
  return query;
}

function subscribe(onChange: () => void): () => void {
  const query = wideQuery();
  query?.addEventListener('change', onChange);
  return () => query?.removeEventListener('change', onChange);
}

const isWide = () => wideQuery()?.matches ?? false;

/** Whether the window is wide enough for the list and a note side by side; follows resizing. */
export function useSideBySide(): boolean {
  return useSyncExternalStore(subscribe, isWide, () => false);
}
