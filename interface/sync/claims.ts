// Documents open in an editor that handles its own outbox entry; the background replay passes
// them by. One page-wide map from document id to the number of claims on it.
const claims = new Map<string, number>();

/** Adds a claim on the document; the returned function releases it once. */
export function claimDocument(id: string): () => void {
  claims.set(id, (claims.get(id) ?? 0) + 1);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const left = (claims.get(id) ?? 1) - 1;
    if (left > 0) claims.set(id, left);
    else claims.delete(id);
  };
}

export function isClaimed(id: string): boolean {
  return (claims.get(id) ?? 0) > 0;
}
