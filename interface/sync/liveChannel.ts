import type { NudgeKind } from './liveRules';

// The page-wide side of the live channel that pollers talk to: nudge subscribers, connection
// watchers and whether the application is active. The socket that feeds them is attached
// through `announceNudge` and `announceConnection`; until one is, no nudge ever arrives and
// the connection is reported down to nobody, so pollers simply keep their own pace.

export type NudgeListener = (kind: NudgeKind | undefined) => void;
export type ConnectionWatcher = (connected: boolean) => void;

const subscribers = new Set<NudgeListener>();
const watchers = new Set<ConnectionWatcher>();
const wantedListeners = new Set<() => void>();
let active = false;
let connected = false;

// Each callback runs on a snapshot of the set, and one that throws does not stop the others.
function tellEach<T>(callbacks: Set<(value: T) => void>, value: T): void {
  for (const callback of [...callbacks]) {
    try {
      callback(value);
    } catch (failure) {
      console.error('[tarn] live listener failed:', failure);
    }
  }
}

function reevaluate(): void {
  tellEach(wantedListeners, undefined);
}

/** Adds a nudge callback; the returned function removes it. */
export function subscribeLive(callback: NudgeListener): () => void {
  subscribers.add(callback);
  reevaluate();
  return () => {
    if (subscribers.delete(callback)) reevaluate();
  };
}

/** Adds a connection-state callback; the returned function removes it. */
export function watchLive(callback: ConnectionWatcher): () => void {
  watchers.add(callback);
  return () => {
    watchers.delete(callback);
  };
}

/** Tells the channel whether the application is in the foreground. */
export function setLiveActive(nowActive: boolean): void {
  if (active === nowActive) return;
  active = nowActive;
  reevaluate();
}

/** True while the application is active and at least one poller listens. */
export function isLiveWanted(): boolean {
  return active && subscribers.size > 0;
}

/** Registers a callback run whenever `isLiveWanted` may have changed; returns its remover. */
export function onLiveWantedChange(callback: () => void): () => void {
  wantedListeners.add(callback);
  return () => {
    wantedListeners.delete(callback);
  };
}

/** Delivers a nudge to every subscriber. */
export function announceNudge(kind: NudgeKind | undefined): void {
  tellEach(subscribers, kind);
}

/** Records the socket's state; watchers hear only changes. */
export function announceConnection(nowConnected: boolean): void {
  if (connected === nowConnected) return;
  connected = nowConnected;
  tellEach(watchers, nowConnected);
}
