import type { OutboxEntry } from '../../sync/offlineStore';

/** An unsent write of `documentId` as an editor stores it, with any member changed. */
export function outboxEntry(documentId: string, change: Partial<OutboxEntry> = {}): OutboxEntry {
  return { documentId, text: 'typed', baseRevision: null, queuedAt: 1, attempts: 0, ...change };
}
