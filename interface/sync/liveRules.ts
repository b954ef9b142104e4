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

/** The first reconnect delay, doubled for each further failed attempt. */
export const RECONNECT_BASE_MS = 1000;
/** The longest reconnect delay before its jitter. */
export const RECONNECT_MAX_MS = 30_000;
/** How long the client waits before asking again when there is no live channel to open. */
export const IDLE_RETRY_MS = 60_000;
/** The heartbeat period assumed until the server's "hello" names its own. */
export const DEFAULT_HEARTBEAT_MS = 25_000;

/**
 * The live socket's address: the backend's base URL without trailing slashes and with "http"
 * turned into "ws" (so "https" becomes "wss"), then the route and the encoded ticket.
 */
export function liveSocketUrl(base: string, ticket: string): string {
  const socketBase = base.replace(/\/+$/, '').replace(/^http/, 'ws');
  return `${socketBase}/tarn/live?ticket=${encodeURIComponent(ticket)}`;
}

export interface ReconnectRequest {
  attempt: number;
  /** Uniform in [0, 1): spreads the reconnections of many clients. */
  jitter: number;
  baseMs?: number;
  maxMs?: number;
}

/** The wait before the `attempt`-th reconnection: doubling from `baseMs`, capped, plus jitter. */
export function reconnectDelay({
  attempt,
  jitter,
  baseMs = RECONNECT_BASE_MS,
  maxMs = RECONNECT_MAX_MS,
}: ReconnectRequest): number {
  const doubled = Math.min(maxMs, baseMs * 2 ** Math.max(0, attempt - 1));
  return Math.round(doubled * (1 + 0.25 * jitter));
}

/** How long the server may stay silent once heartbeats are seen: 2.5 periods, at least 5 s. */
export function silenceLimit(heartbeatMs: number): number {
  return Math.max(5000, Math.round(heartbeatMs * 2.5));
}

/** A message from the server, as the client acts on it. */
export type LiveMessage =
  { t: 'hello'; heartbeatMs: number } | { t: 'hb' } | { t: 'ch'; kind: NudgeKind | undefined };

/** What a decoded frame says, or null for anything the client drops. */
export function readLiveMessage(value: unknown): LiveMessage | null {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const message = value as Record<string, unknown>;
  switch (message.t) {
    case 'hello':
      return typeof message.heartbeatMs === 'number' && Number.isFinite(message.heartbeatMs)
        ? { t: 'hello', heartbeatMs: message.heartbeatMs }
        : null;
    case 'hb':
      return { t: 'hb' };
    case 'ch':
      return { t: 'ch', kind: nudgeKind(message.k) };
    default:
      return null;
  }
}
