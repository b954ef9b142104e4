let lastBlockId = 0;

/**
 * A fresh block id: "b1", "b2", … One counter for the whole page, shared by every reader call
 * and every operation that creates a block, so ids are never reused while the interface runs.
 */
export function nextBlockId(): string {
  lastBlockId += 1;
  return `b${lastBlockId}`;
}
