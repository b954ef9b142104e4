import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { signIn, signOut } from '../foundation/session';
import { restorePageVisibility, setPageVisible } from '../foundation/testSupport/pageVisibility';
import type { LiveClient } from './liveClient';
import type { NudgeKind } from './liveRules';
import type { FakeLiveSockets } from './testSupport/fakeLiveSockets';
import { usePoll, type PollOptions } from './usePoll';

await vi.hoisted(async () =>
  (await import('../foundation/testSupport/fakeHost')).installFakeHost(),
);

// The pollers talk to a real live client whose socket the test plays the server of.
const live = vi.hoisted(() => ({
  client: null as unknown as LiveClient,
  sockets: null as unknown as FakeLiveSockets,
}));

vi.mock('./liveChannel', async () => {
  const { LiveClient } = await import('./liveClient');
  const { FakeLiveSockets } = await import('./testSupport/fakeLiveSockets');
  live.sockets = new FakeLiveSockets();
  live.client = new LiveClient({
    createLiveTicket: () => Promise.resolve('ws://backend.test/tarn/live?ticket=t'),
    openWebSocket: live.sockets.open,
    random: () => 0,
  });
  return {
    subscribeLive: live.client.subscribe.bind(live.client),
    watchLive: live.client.watch.bind(live.client),
    setLiveActive: live.client.setActive.bind(live.client),
  };
});

const isLiveWanted = () => live.client.wanted;

/** Opens the socket the client is dialling, as the server would. */
async function connect() {
  await act(() => vi.advanceTimersByTimeAsync(0));
  act(() => live.sockets.latest.serverOpens());
}

/** A change message of `kind` on the open socket. */
function announceNudge(kind: NudgeKind | undefined) {
  live.sockets.latest.serverSends({ t: 'ch', k: kind });
}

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

  it('wakes and polls at once after a sign-in, and not after a sign-out', async () => {
    const poll = vi.fn();
    const onWake = vi.fn();
    mountPoller(poll, { onWake });
    await advance(INTERVAL / 2);
    await act(() => signOut());
    await advance(0);
    expect(poll).not.toHaveBeenCalled();
    await act(() => signIn());
    await advance(0);
    expect(onWake).toHaveBeenCalledTimes(1);
    expect(poll).toHaveBeenCalledTimes(1);
    // The next run comes one interval after that one.
    await advance(INTERVAL - 1);
    expect(poll).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(poll).toHaveBeenCalledTimes(2);
  });

  it('never overlaps its own runs and counts the next interval from the end of a run', async () => {
    const slow = deferred();
    const poll = vi.fn(() => slow.promise);
    mountPoller(poll);
    await connect();
    await advance(INTERVAL);
    expect(poll).toHaveBeenCalledTimes(1);
    // Coming back to the foreground and a nudge during the run start nothing more.
    act(() => setPageVisible(false));
    act(() => setPageVisible(true));
    await connect();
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
    await connect();
    await advance(5_000);
    act(() => announceNudge(kind));
    await advance(0);
    expect(poll).toHaveBeenCalledTimes(polls ? 1 : 0);
  });

  it('waits out the rest of a second after the last run before a nudged poll', async () => {
    const poll = vi.fn();
    mountPoller(poll);
    await connect();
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
    await connect();
    const socket = live.sockets.latest;
    act(() => setPageVisible(false));
    expect(socket.closed).toBe(true);
    act(() => socket.serverSends({ t: 'ch', k: 'documents' }));
    await advance(INTERVAL * 2);
    expect(poll).not.toHaveBeenCalled();
  });

  it('wakes when the live connection is lost, and polls at once when it is back', async () => {
    const poll = vi.fn();
    const onWake = vi.fn();
    mountPoller(poll, { onWake });
    await connect();
    expect(onWake).not.toHaveBeenCalled();
    act(() => live.sockets.latest.serverCloses());
    expect(onWake).toHaveBeenCalledTimes(1);
    expect(poll).not.toHaveBeenCalled();
    // The client dials again after a second; the catch-up nudge polls.
    await advance(1000);
    act(() => live.sockets.latest.serverOpens());
    await advance(0);
    expect(poll).toHaveBeenCalledTimes(1);
  });

  it('opens one socket for two pollers and closes it when both are gone', async () => {
    const first = mountPoller(vi.fn());
    const second = mountPoller(vi.fn());
    await connect();
    expect(live.sockets.openCount).toBe(1);
    first.unmount();
    expect(live.sockets.openCount).toBe(1);
    second.unmount();
    expect(live.sockets.openCount).toBe(0);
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
    expect(live.sockets.openCount).toBe(0);
    rerender({ intervalMs: INTERVAL, enabled: true });
    unmount();
    await advance(INTERVAL * 3);
    expect(poll).not.toHaveBeenCalled();
    expect(isLiveWanted()).toBe(false);
  });
});
