import { useEffect, useLayoutEffect, useRef } from 'react';
import { onSessionChange } from '../foundation/session';
import { isAppActive, onAppStateChange } from './appState';
import { setLiveActive, subscribeLive, watchLive } from './liveChannel';
import { liveTickDelay, nudgeConcerns, type NudgeKind } from './liveRules';
import { POLL_INTERVAL_MS, pollDelay } from './pollRules';

export interface PollOptions {
  /** The poller runs only while this is true; defaults to true. */
  enabled?: boolean;
  intervalMs?: number;
  /** Called when the application comes back to the foreground or the live channel drops. */
  onWake?: () => void;
  /** The nudge kinds that concern this poller; none means every kind. */
  liveKinds?: readonly NudgeKind[];
}

/**
 * Runs `poll` one interval after its last run while the screen is mounted, `enabled` is set and
 * the application is active; sooner when a live nudge concerns it, and at once after a sign-in. Runs never overlap, and a
 * failing poll is ignored.
 */
export function usePoll(
  poll: () => unknown,
  { enabled = true, intervalMs = POLL_INTERVAL_MS, onWake, liveKinds }: PollOptions = {},
): void {
  const latest = useRef({ poll, onWake, liveKinds });
  useLayoutEffect(() => {
    latest.current = { poll, onWake, liveKinds };
  });

  // Both outlive a tear-down, so a changed interval keeps the time of the last run and a run
  // started before the change is not overlapped by the next setup.
  const lastRun = useRef<number | null>(null);
  const running = useRef(false);
  // The schedule function of the current setup, which a finishing run hands over to.
  const scheduleCurrent = useRef<(() => void) | null>(null);

  useEffect(() => {
    if (!enabled) return;
    if (lastRun.current === null) lastRun.current = Date.now();
    let timer: ReturnType<typeof setTimeout> | undefined;

    const cancel = () => {
      clearTimeout(timer);
      timer = undefined;
    };
    const startTimer = (delayMs: number) => {
      cancel();
      timer = setTimeout(tick, delayMs);
    };
    const schedule = () => {
      cancel();
      if (isAppActive()) {
        startTimer(pollDelay({ since: lastRun.current, now: Date.now(), intervalMs }));
      }
    };
    const tick = async () => {
      timer = undefined;
      // The run in progress schedules the next one when it ends.
      if (running.current) return;
      running.current = true;
      try {
        await latest.current.poll();
      } catch {
        // A failed poll is retried at the usual pace.
      }
      running.current = false;
      lastRun.current = Date.now();
      scheduleCurrent.current?.();
    };

    scheduleCurrent.current = schedule;
    const stopWatchingApp = onAppStateChange((active) => {
      setLiveActive(active);
      if (active) {
        latest.current.onWake?.();
        schedule();
      } else {
        cancel();
      }
    });
    setLiveActive(isAppActive());
    const stopNudges = subscribeLive((kind) => {
      if (!isAppActive() || !nudgeConcerns(latest.current.liveKinds, kind)) return;
      startTimer(liveTickDelay({ since: lastRun.current, now: Date.now() }));
    });
    const stopWatchingLive = watchLive((connected) => {
      if (!connected) latest.current.onWake?.();
    });
    // Signed in again over screens whose sign-in had expired: what waited for it goes out now.
    const stopWatchingSession = onSessionChange((signedIn) => {
      if (!signedIn || !isAppActive()) return;
      latest.current.onWake?.();
      startTimer(0);
    });
    schedule();

    return () => {
      if (scheduleCurrent.current === schedule) scheduleCurrent.current = null;
      cancel();
      stopWatchingApp();
      // The watcher goes first: a poller that leaves is not woken by the socket it closes.
      stopWatchingLive();
      stopNudges();
      stopWatchingSession();
    };
  }, [enabled, intervalMs]);
}
