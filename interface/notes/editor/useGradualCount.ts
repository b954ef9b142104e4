import { useEffect, useState } from 'react';

/** Blocks drawn in the first frame of a note: more than a window shows. */
export const FIRST_BLOCKS = 80;
/** Blocks added in each later step, one task at a time, so frames keep coming. */
export const MORE_BLOCKS = 400;

/**
 * How many of `total` rows to draw: the first screenful at once, the rest in steps after it, so
 * a long note is on screen as soon as its top is drawn. `key` starts the count again (a note
 * read afresh); `atLeast` rows are always drawn (the one being edited).
 */
export function useGradualCount(total: number, key: unknown, atLeast = 0): number {
  const [count, setCount] = useState(FIRST_BLOCKS);
  const [seenKey, setSeenKey] = useState(key);
  if (seenKey !== key) {
    setSeenKey(key);
    setCount(FIRST_BLOCKS);
  }
  useEffect(() => {
    if (count >= total) return;
    const timer = setTimeout(() => setCount((drawn) => drawn + MORE_BLOCKS), 0);
    return () => clearTimeout(timer);
  }, [count, total]);
  return Math.min(total, Math.max(count, atLeast));
}
