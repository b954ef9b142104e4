import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NETWORK_DOWN } from '../foundation/testSupport/fakeHost';
import { outboxEntry } from '../foundation/testSupport/outbox';
import { restorePageVisibility, setPageVisible } from '../foundation/testSupport/pageVisibility';
import { REPLAY_CHECK_INTERVAL_MS, startSync } from './coordinator';
import { pendingWrite, queueWrite } from './offlineStore';
import { syncNow } from './replay';
import { publishSyncState, syncState } from './syncState';

const host = await vi.hoisted(async () =>
  (await import('../foundation/testSupport/fakeHost')).installFakeHost(),
);

const updates = () => host.outline.methods().filter((method) => method === 'documents.update');

async function waiting(attempts = 0) {
  const document = host.outline.addDocument({ title: 'Note' });
  await queueWrite(outboxEntry(document.id, { attempts }));
  return document;
}

let stop: (() => void) | undefined;

// Starts the coordinator and waits for the end of its first replay run, which sends one write.
async function startAndSettle() {
  const release = host.outline.holdNext('documents.update');
  stop = startSync();
  await vi.waitFor(() => expect(updates()).toHaveLength(1));
  const run = syncNow();
  release();
  await run;
}

// Waits until a replay run has ended with `pending` writes left.
const ended = (pending: number) => vi.waitFor(() => expect(syncState().pending).toBe(pending));

beforeEach(() => {
  vi.useFakeTimers();
  host.reset();
  localStorage.clear();
  publishSyncState({ pending: 0, stuck: 0 });
});

afterEach(async () => {
  stop?.();
  stop = undefined;
  await syncNow();
  vi.useRealTimers();
  restorePageVisibility();
  localStorage.clear();
});

describe('startSync', () => {
  it('counts the outbox and replays it at once', async () => {
    const document = await waiting();
    stop = startSync();
    await vi.waitFor(() => expect(pendingWrite(document.id)).resolves.toBeNull());
    expect(updates()).toHaveLength(1);
    expect(syncState()).toEqual({ pending: 0, stuck: 0 });
  });

  it('replays again when the application comes back to the foreground', async () => {
    const document = await waiting();
    host.outline.failNext('documents.update', NETWORK_DOWN);
    await startAndSettle();
    expect(syncState().pending).toBe(1);
    setPageVisible(false);
    setPageVisible(true);
    await vi.waitFor(() => expect(pendingWrite(document.id)).resolves.toBeNull());
    expect(updates()).toHaveLength(2);
  });

  it('looks for waiting writes every check interval while some are not stuck', async () => {
    await waiting();
    host.outline.failNext('documents.update', NETWORK_DOWN, 2);
    const started = Date.now();
    await startAndSettle();
    // Waiting moves the fake clock on too: count from the start.
    await vi.advanceTimersByTimeAsync(started + REPLAY_CHECK_INTERVAL_MS - 1 - Date.now());
    expect(updates()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(updates()).toHaveLength(2));
    await vi.advanceTimersByTimeAsync(REPLAY_CHECK_INTERVAL_MS);
    await ended(0);
    expect(updates()).toHaveLength(3);
  });

  it('leaves stuck writes alone at the check', async () => {
    await waiting(5);
    stop = startSync();
    await ended(1);
    await vi.advanceTimersByTimeAsync(REPLAY_CHECK_INTERVAL_MS * 3);
    expect(syncState()).toEqual({ pending: 1, stuck: 1 });
    expect(updates()).toEqual([]);
  });

  it('does nothing more once stopped', async () => {
    await waiting();
    host.outline.failNext('documents.update', NETWORK_DOWN);
    await startAndSettle();
    stop?.();
    setPageVisible(false);
    setPageVisible(true);
    await vi.advanceTimersByTimeAsync(REPLAY_CHECK_INTERVAL_MS * 2);
    expect(updates()).toHaveLength(1);
    expect(syncState().pending).toBe(1);
  });
});
