import { NetworkError } from '../foundation/errors';
import { failureText } from '../foundation/network';
import { fetchDocumentById, updateDocumentById } from '../foundation/outline';
import type { OutlineDocument } from '../foundation/outlineTypes';
import {
  MAX_CONFLICT_ROUNDS,
  baseOf,
  conflictBackoffMs,
  entryBase,
  isDocumentConflict,
  type TodoBase,
} from '../todo/todoBase';
import { mergeTodoText } from '../todo/todoMerge';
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

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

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

/**
 * Writes a to-do entry on top of the server copy it was built on. When the document moved on
 * (or the entry does not know its base), the entry's changes are merged into the server's
 * current copy and that is written instead, a few times at most. Null when the entry was taken
 * over meanwhile (sent by the open list, or erased).
 */
async function replayTodo(entry: OutboxEntry): Promise<OutlineDocument | null> {
  const base = entryBase(entry);
  let over: TodoBase | null = base;
  let text = entry.text;
  for (let conflicts = 0; ;) {
    if (over !== null) {
      try {
        return await updateDocumentById(entry.documentId, {
          text,
          lastRevision: over.revision ?? undefined,
        });
      } catch (failure) {
        if (!isDocumentConflict(failure) || ++conflicts > MAX_CONFLICT_ROUNDS) throw failure;
      }
      await pause(conflictBackoffMs(conflicts));
      if (!(await stillQueued(entry))) return null;
    }
    const current = await fetchDocumentById(entry.documentId);
    over = baseOf(current);
    text = mergeTodoText(base, entry.text, over.text);
    // Everything in the entry is on the server already.
    if (text === over.text) return current;
  }
}

/** Writes a note entry, unless Outline's copy moved on since its base revision. */
async function replayNote(entry: OutboxEntry): Promise<OutlineDocument | null> {
  if (entry.baseRevision !== null) {
    const current = await fetchDocumentById(entry.documentId);
    // Outline's copy moved on: the entry waits until its document is opened and the user
    // settles the conflict.
    if ((current.revision ?? null) !== entry.baseRevision) return null;
  }
  return updateDocumentById(entry.documentId, { title: entry.title, text: entry.text });
}

async function replayOne(entry: OutboxEntry): Promise<'next' | 'stop'> {
  if (!(await stillQueued(entry))) return 'next';
  try {
    // Only note entries carry a title.
    const saved = entry.title === undefined ? await replayTodo(entry) : await replayNote(entry);
    if (saved === null || !(await stillQueued(entry))) return 'next';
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
