import { onAppStateChange } from './appState';
import { OFFLINE_SUPPORTED } from './offlineStore';
import { syncNow } from './replay';
import { refreshSyncState, syncState } from './syncState';

/** How often the running coordinator looks for writes waiting in the outbox. */
export const REPLAY_CHECK_INTERVAL_MS = 30_000;

/**
 * Starts replaying the outbox in the background: now, whenever the application becomes active,
 * and every check interval while some waiting write is not stuck. Returns the stop function.
 */
export function startSync(): () => void {
  if (!OFFLINE_SUPPORTED) return () => undefined;
  void refreshSyncState().then(() => syncNow());
  const stopListening = onAppStateChange((active) => {
    if (active) void syncNow();
  });
  const timer = setInterval(() => {
    const { pending, stuck } = syncState();
    if (pending > stuck) void syncNow();
  }, REPLAY_CHECK_INTERVAL_MS);
  return () => {
    stopListening();
    clearInterval(timer);
  };
}
