// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { announceNudge, liveClient, setLiveActive, subscribeLive, watchLive } from './liveChannel';

// The page-wide channel outside the desktop host: no backend is configured, so it never asks the
// host for a ticket and pollers keep their own pace.

const removers: (() => void)[] = [];
afterEach(() => {
  removers.splice(0).forEach((remove) => remove());
  setLiveActive(false);
  vi.useRealTimers();
});

describe('the page-wide live channel', () => {
  it('is wanted while active with a poller, and opens nothing without a backend', async () => {
    vi.useFakeTimers();
    const watcher = vi.fn();
    removers.push(watchLive(watcher));
    removers.push(subscribeLive(vi.fn()));
    setLiveActive(true);
    expect(liveClient.wanted).toBe(true);
    await vi.advanceTimersByTimeAsync(5 * 60_000);
    expect(liveClient.connected).toBe(false);
    expect(watcher).not.toHaveBeenCalled();
    setLiveActive(false);
    expect(liveClient.wanted).toBe(false);
  });

  it('delivers nudges announced on the page to every poller', () => {
    const heard = vi.fn();
    removers.push(subscribeLive(heard));
    announceNudge('documents');
    announceNudge(undefined);
    expect(heard.mock.calls).toEqual([['documents'], [undefined]]);
  });
});
