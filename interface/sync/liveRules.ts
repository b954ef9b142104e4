/** What a live nudge says changed; an unspecified kind is `undefined`. */
export type NudgeKind = 'documents' | 'collections';

/** The shortest gap between two polls that live nudges may cause. */
export const LIVE_MIN_GAP_MS = 1000;

/** The kind named by a message's `k`, or undefined for anything else. */
export function nudgeKind(k: unknown): NudgeKind | undefined {
  return k === 'documents' || k === 'collections' ? k : undefined;
}

/**
 * Whether a nudge of `kind` matters to a poller listening for `kinds`: a poller without kinds
 * hears everything, and a nudge without a kind reaches every poller.
 */
export function nudgeConcerns(
  kinds: readonly NudgeKind[] | undefined,
  kind: NudgeKind | undefined,
): boolean {
  return !kinds || kinds.length === 0 || kind === undefined || kinds.includes(kind);
}

export interface LiveTickRequest {
  since: number | null;
  now: number;
  minGapMs?: number;
}

/**
 * How long a nudge waits before it polls: at once, unless the last poll ended less than
 * `minGapMs` ago, in which case the rest of that gap.
 */
export function liveTickDelay({ since, now, minGapMs = LIVE_MIN_GAP_MS }: LiveTickRequest): number {
  if (since === null) return 0;
  return Math.min(minGapMs, Math.max(0, since + minGapMs - now));
}
