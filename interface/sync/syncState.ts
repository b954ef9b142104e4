import { allPendingWrites, isStuck } from './offlineStore';

/** How many writes wait in the outbox, and how many of them the automatic replay passes by. */
export interface SyncState {
  readonly pending: number;
  readonly stuck: number;
}

export type SyncListener = (state: SyncState) => void;

let current: SyncState = { pending: 0, stuck: 0 };
const listeners = new Set<SyncListener>();

export function syncState(): SyncState {
  return current;
}

/** Registers a listener for every newly published state; returns its remover. */
export function onSyncChange(listener: SyncListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Replaces the state and tells the listeners, unless nothing changed. */
export function publishSyncState(next: SyncState): void {
  if (next.pending === current.pending && next.stuck === current.stuck) return;
  current = next;
  for (const listener of [...listeners]) listener(next);
}

/** Counts the outbox again and publishes the result. */
export async function refreshSyncState(): Promise<void> {
  const entries = await allPendingWrites();
  publishSyncState({ pending: entries.length, stuck: entries.filter(isStuck).length });
}
