import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { restorePageVisibility, setPageVisible } from '../foundation/testSupport/pageVisibility';
import { announceConnection, announceNudge, isLiveWanted } from './liveChannel';
import type { NudgeKind } from './liveRules';
import { usePoll, type PollOptions } from './usePoll';

const INTERVAL = 30_000;

function deferred() {
  let resolve = () => undefined as void;
  const promise = new Promise<void>((settle) => {
    resolve = settle;
  });
  return { promise, resolve };
}

function mountPoller(poll: () => unknown, options: PollOptions = {}) {
  return renderHook((props: PollOptions) => usePoll(poll, props), {
    initialProps: { intervalMs: INTERVAL, ...options },
  });
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  act(() => announceConnection(false));
  restorePageVisibility();
  vi.useRealTimers();
});

describe('usePoll', () => {
  it('polls one full interval after it is first enabled, then every interval', async () => {
    const poll = vi.fn();
    mountPoller(poll);
    await advance(INTERVAL - 1);
    expect(poll).not.toHaveBeenCalled();
    await advance(1);
    expect(poll).toHaveBeenCalledTimes(1);
    await advance(INTERVAL);
    expect(poll).toHaveBeenCalledTimes(2);
  });

  it('does not start before it is enabled, and counts from the moment it is', async () => {
    const poll = vi.fn();
    const { rerender } = mountPoller(poll, { enabled: false });
    await advance(INTERVAL * 3);
    expect(poll).not.toHaveBeenCalled();
    rerender({ intervalMs: INTERVAL, enabled: true });
    await advance(INTERVAL - 1);
    expect(poll).not.toHaveBeenCalled();
    await advance(1);
    expect(poll).toHaveBeenCalledTimes(1);
  });

  it('never overlaps its own runs and counts the next interval from the end of a run', async () => {
    const slow = deferred();
    const poll = vi.fn(() => slow.promise);
    mountPoller(poll);
    await advance(INTERVAL);
    expect(poll).toHaveBeenCalledTimes(1);
    // Coming back to the foreground and a nudge during the run start nothing more.
    act(() => setPageVisible(false));
    act(() => setPageVisible(true));
    act(() => announceNudge('documents'));
    await advance(INTERVAL * 2);
    expect(poll).toHaveBeenCalledTimes(1);
    await act(async () => slow.resolve());
    await advance(INTERVAL - 1);
    expect(poll).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(poll).toHaveBeenCalledTimes(2);
  });

  it('goes on at the same pace after a failed poll', async () => {
    const poll = vi.fn(() => Promise.reject(new Error('offline')));
    mountPoller(poll);
    await advance(INTERVAL * 2);
    expect(poll).toHaveBeenCalledTimes(2);
  });

  it('always runs the latest poll function it was given', async () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = renderHook(({ poll }) => usePoll(poll, { intervalMs: INTERVAL }), {
      initialProps: { poll: first },
    });
    rerender({ poll: second });
    await advance(INTERVAL);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
  });

  it('schedules nothing while the page is hidden; shown again, it wakes and polls after the rest of its interval', async () => {
    const poll = vi.fn();
    const onWake = vi.fn();
    mountPoller(poll, { onWake });
    await advance(10_000);
    act(() => setPageVisible(false));
    await advance(INTERVAL * 10);
    expect(poll).not.toHaveBeenCalled();
    expect(isLiveWanted()).toBe(false);

    act(() => setPageVisible(true));
    expect(onWake).toHaveBeenCalledTimes(1);
    expect(isLiveWanted()).toBe(true);
    // The last run is long past: the poll is due at once.
    await advance(0);
    expect(poll).toHaveBeenCalledTimes(1);
  });

  it('after a short absence polls at the time it would have anyway', async () => {
    const poll = vi.fn();
    mountPoller(poll);
    await advance(10_000);
    act(() => setPageVisible(false));
    await advance(5_000);
    act(() => setPageVisible(true));
    await advance(INTERVAL - 15_000 - 1);
    expect(poll).not.toHaveBeenCalled();
    await advance(1);
    expect(poll).toHaveBeenCalledTimes(1);
  });

  it.each<[string, readonly NudgeKind[] | undefined, NudgeKind | undefined, boolean]>([
    ['a documents nudge for a documents poller', ['documents'], 'documents', true],
    ['a nudge of no kind', ['documents'], undefined, true],
    ['a collections nudge for a poller of every kind', undefined, 'collections', true],
    ['a collections nudge for a documents poller', ['documents'], 'collections', false],
  ])('polls at once on %s: %s', async (_, liveKinds, kind, polls) => {
    const poll = vi.fn();
    mountPoller(poll, { liveKinds });
    await advance(5_000);
    act(() => announceNudge(kind));
    await advance(0);
    expect(poll).toHaveBeenCalledTimes(polls ? 1 : 0);
  });

  it('waits out the rest of a second after the last run before a nudged poll', async () => {
    const poll = vi.fn();
    mountPoller(poll);
    await advance(INTERVAL);
    expect(poll).toHaveBeenCalledTimes(1);
    await advance(300);
    act(() => announceNudge('documents'));
    await advance(699);
    expect(poll).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(poll).toHaveBeenCalledTimes(2);
  });

  it('ignores nudges while the page is hidden', async () => {
    const poll = vi.fn();
    mountPoller(poll);
    act(() => setPageVisible(false));
    act(() => announceNudge('documents'));
    await advance(INTERVAL * 2);
    expect(poll).not.toHaveBeenCalled();
  });

  it('wakes when the live connection is lost', async () => {
    const onWake = vi.fn();
    mountPoller(vi.fn(), { onWake });
    act(() => announceConnection(true));
    expect(onWake).not.toHaveBeenCalled();
    act(() => announceConnection(false));
    expect(onWake).toHaveBeenCalledTimes(1);
  });

  it('keeps the time of the last run when the interval changes, so a shorter one applies at once', async () => {
    const poll = vi.fn();
    const { rerender } = mountPoller(poll);
    await advance(20_000);
    rerender({ intervalMs: 25_000 });
    await advance(4_999);
    expect(poll).not.toHaveBeenCalled();
    await advance(1);
    expect(poll).toHaveBeenCalledTimes(1);
    rerender({ intervalMs: 10_000 });
    await advance(10_000);
    expect(poll).toHaveBeenCalledTimes(2);
  });

  it('stops polling and listening when disabled or unmounted', async () => {
    const poll = vi.fn();
    const { rerender, unmount } = mountPoller(poll);
    expect(isLiveWanted()).toBe(true);
    rerender({ intervalMs: INTERVAL, enabled: false });
    expect(isLiveWanted()).toBe(false);
    await advance(INTERVAL * 3);
    act(() => announceNudge(undefined));
    await advance(0);
    expect(poll).not.toHaveBeenCalled();
    rerender({ intervalMs: INTERVAL, enabled: true });
    unmount();
    await advance(INTERVAL * 3);
    expect(poll).not.toHaveBeenCalled();
    expect(isLiveWanted()).toBe(false);
  });
});
