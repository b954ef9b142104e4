/** Base interval between two polls of a screen. */
export const POLL_INTERVAL_MS = 30_000;
/** Longest interval a quiet screen backs off to. */
export const MAX_POLL_INTERVAL_MS = 120_000;
/** Longest interval of an open note, which is polled more often than lists. */
export const NOTE_MAX_POLL_INTERVAL_MS = 60_000;

/** The statuses of a document as its controller keeps them and the sync badge shows them. */
export type DocumentSyncStatus =
  'loading' | 'synced' | 'dirty' | 'saving' | 'offline' | 'conflict' | 'error';

export interface PollConditions {
  status: DocumentSyncStatus;
  active: boolean;
  visible: boolean;
  hasPendingWrite: boolean;
}

/** Poll only a shown screen of an active application, with nothing local waiting to be sent. */
export function shouldPoll({ status, active, visible, hasPendingWrite }: PollConditions): boolean {
  if (!active || !visible || hasPendingWrite) return false;
  return status === 'synced' || status === 'error';
}

/** A server copy may replace the shown one only when the user is not busy and nothing waits. */
export function shouldApply({
  busy,
  hasPendingWrite,
}: {
  busy: boolean;
  hasPendingWrite: boolean;
}) {
  return !busy && !hasPendingWrite;
}

export interface IntervalRequest {
  /** Polls in a row that found nothing new. */
  quiet: number;
  baseMs?: number;
  maxMs?: number;
}

/** The base interval for the first two quiet polls, then doubling up to the cap. */
export function pollInterval({
  quiet,
  baseMs = POLL_INTERVAL_MS,
  maxMs = MAX_POLL_INTERVAL_MS,
}: IntervalRequest): number {
  if (quiet <= 1) return baseMs;
  return Math.min(maxMs, baseMs * 2 ** (quiet - 1));
}

export interface DelayRequest {
  /** When the last poll ended, or null before the first. */
  since: number | null;
  now: number;
  intervalMs: number;
}

/** The time left until one interval after the last poll, within 0 and the interval. */
export function pollDelay({ since, now, intervalMs }: DelayRequest): number {
  if (since === null) return intervalMs;
  return Math.min(intervalMs, Math.max(0, since + intervalMs - now));
}
