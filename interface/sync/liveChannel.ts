import { createLiveTicket } from '../foundation/backend';
import { LiveClient, type ConnectionWatcher, type NudgeListener } from './liveClient';
import type { NudgeKind } from './liveRules';
import { openWebSocket } from './openWebSocket';

// The page's one live client, and the operations the pollers use.

export type { ConnectionWatcher, NudgeListener } from './liveClient';

export const liveClient = new LiveClient({
  createLiveTicket: () => createLiveTicket(),
  openWebSocket,
});

/** Adds a nudge callback; the returned function removes it. */
export function subscribeLive(callback: NudgeListener): () => void {
  return liveClient.subscribe(callback);
}

/** Adds a connection-state callback; the returned function removes it. */
export function watchLive(callback: ConnectionWatcher): () => void {
  return liveClient.watch(callback);
}

/** Tells the channel whether the application is in the foreground. */
export function setLiveActive(active: boolean): void {
  liveClient.setActive(active);
}

/** Delivers a nudge to every poller as a change message would (the automation hooks use it). */
export function announceNudge(kind: NudgeKind | undefined): void {
  liveClient.nudge(kind);
}
