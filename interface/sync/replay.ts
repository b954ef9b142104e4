import { NetworkError } from '../foundation/errors';
import { failureText } from '../foundation/network';
import { fetchDocumentById, updateDocumentById } from '../foundation/outline';
import { isClaimed } from './claims';
import {
  OFFLINE_SUPPORTED,
  allPendingWrites,
  cacheDocument,
  clearWrite,
  isStuck,
  pendingWrite,
  queueWrite,
  type OutboxEntry,
} from './offlineStore';
import { refreshSyncState } from './syncState';

export interface SyncRequest {
  /** Also replay stuck entries, as if they had never failed. */
  force?: boolean;
}

let running: Promise<void> | null = null;

/**
 * Replays the outbox once, oldest entry first. Only one run exists at a time: a call during a
 * run gets that run, whatever its own `force`.
 */
export function syncNow({ force = false }: SyncRequest = {}): Promise<void> {
  if (!OFFLINE_SUPPORTED) return Promise.resolve();
  if (running) return running;
  const run = replayAll(force).finally(() => {
    running = null;
  });
  running = run;
  return run;
}

async function replayAll(force: boolean): Promise<void> {
  try {
    for (const entry of await allPendingWrites()) {
      if (isClaimed(entry.documentId)) continue;
      if (!force && isStuck(entry)) continue;
      if ((await replayOne(force ? { ...entry, attempts: 0 } : entry)) === 'stop') break;
    }
  } finally {
    await refreshSyncState();
  }
}

// The entry as stored now is still the one this run took: not sent by an editor meanwhile,
// nor erased with the rest of the offline data at sign-out.
async function stillQueued(entry: OutboxEntry): Promise<boolean> {
  const stored = await pendingWrite(entry.documentId);
  return (
    stored !== null &&
    stored.queuedAt === entry.queuedAt &&
    stored.text === entry.text &&
    stored.title === entry.title
  );
}

async function replayOne(entry: OutboxEntry): Promise<'next' | 'stop'> {
  if (!(await stillQueued(entry))) return 'next';
  try {
    if (entry.baseRevision !== null) {
      const current = await fetchDocumentById(entry.documentId);
      // Outline's copy moved on: the entry waits until its document is opened and the user
      // settles the conflict.
      if ((current.revision ?? null) !== entry.baseRevision) return 'next';
    }
    const saved = await updateDocumentById(entry.documentId, {
      title: entry.title,
      text: entry.text,
    });
    if (!(await stillQueued(entry))) return 'next';
    await cacheDocument({
      id: saved.id,
      title: saved.title,
      updatedAt: saved.updatedAt,
      text: saved.text ?? entry.text,
      revision: saved.revision ?? null,
      collectionId: saved.collectionId,
      parentDocumentId: saved.parentDocumentId,
    });
    await clearWrite(entry.documentId);
    return 'next';
  } catch (failure) {
    if (failure instanceof NetworkError) return 'stop';
    if (await stillQueued(entry)) {
      await queueWrite({
        ...entry,
        attempts: entry.attempts + 1,
        lastError: failureText(failure),
      }).catch(() => undefined);
    }
    return 'next';
  }
}
