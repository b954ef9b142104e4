// The server copy that a to-do text was built on. Every write of the to-do document names that
// copy's revision, so that Outline refuses it (409) instead of overwriting a change made
// elsewhere meanwhile; the writer then merges its change into the newer copy and writes again.
// Revisions are only ever compared for equality with one the server returned: they jump.

import { OutlineHttpError } from '../foundation/errors';
import type { OutlineDocument } from '../foundation/outlineTypes';
import type { OutboxEntry } from '../sync/offlineStore';
import type { MergeBase } from './todoMerge';

export interface TodoBase extends MergeBase {
  /** The copy's revision; null only from a server that gives none, whose writes go unchecked. */
  readonly revision: number | null;
}

/** How often one write may find the document moved on before the writer gives up for now. */
export const MAX_CONFLICT_ROUNDS = 5;
/** Wait before writing again after the first conflict; it doubles with each further one. */
export const CONFLICT_BACKOFF_MS = 800;

/** The wait before the write that follows conflict number `round` (1 and up). */
export function conflictBackoffMs(round: number): number {
  return CONFLICT_BACKOFF_MS * 2 ** (round - 1);
}

/** Outline's answer when the document is no longer at the revision a write named. */
export function isDocumentConflict(failure: unknown): boolean {
  return failure instanceof OutlineHttpError && failure.status === 409;
}

/** A copy fetched from the server, as a base. */
export function baseOf(document: Pick<OutlineDocument, 'text' | 'revision'>): TodoBase {
  return { revision: document.revision ?? null, text: document.text ?? '' };
}

/**
 * The base a successful write leaves behind: the server's answer, which holds the sent text in
 * the server's own form.
 */
export function baseAfterWrite(answer: OutlineDocument | null | undefined, sent: string): TodoBase {
  const text = typeof answer?.text === 'string' ? answer.text : sent;
  const revision = typeof answer?.revision === 'number' ? answer.revision : null;
  return text === sent ? { revision, text } : { revision, text, sent };
}

/** The base as an outbox entry keeps it. */
export function baseFields(
  base: TodoBase | null,
): Pick<OutboxEntry, 'baseRevision' | 'baseText' | 'baseSentText'> {
  if (base === null) return { baseRevision: null };
  return {
    baseRevision: base.revision,
    baseText: base.text,
    ...(base.sent === undefined ? {} : { baseSentText: base.sent }),
  };
}

/**
 * The base an outbox entry was built on, or null when it is not known: entries stored before
 * the base was kept, or damaged ones. Such an entry is merged into the server's copy, never
 * written over it.
 */
export function entryBase(entry: OutboxEntry): TodoBase | null {
  const { baseRevision, baseText, baseSentText } = entry;
  if (typeof baseText !== 'string') return null;
  if (baseRevision !== null && typeof baseRevision !== 'number') return null;
  return typeof baseSentText === 'string'
    ? { revision: baseRevision, text: baseText, sent: baseSentText }
    : { revision: baseRevision, text: baseText };
}
