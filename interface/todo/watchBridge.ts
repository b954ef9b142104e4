// Publishing the to-do list to a paired watch. It needs the platform's native watch module
// ("TarnWatch"), which the desktop does not have, so here every call returns at once and the
// stop operation does nothing. The controller still calls it, so a platform that gains the
// module only has to fill these in.

/** Starts the watch bridge; returns the operation that stops it. */
export function startWatchBridge(): () => void {
  return () => undefined;
}

/** Sends the snapshot of the to-do list to the watch now. */
export async function publishWatchSnapshot(): Promise<void> {}

/** Sends the snapshot of the to-do list soon, coalescing calls that come close together. */
export function schedulePublishWatchSnapshot(
  _documentId: string,
  _title: string,
  _text: string,
): void {}
