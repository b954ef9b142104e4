import { afterEach, describe, expect, it, vi } from 'vitest';
import { startSync } from './coordinator';
import { queueWrite } from './offlineStore';
import { syncNow } from './replay';
import { syncState } from './syncState';
import { outboxEntry } from '../foundation/testSupport/outbox';

// Outside the desktop host there is no offline store, so nothing is ever replayed.
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe('without the host', () => {
  it('neither replays nor counts, and starts no timer', async () => {
    vi.useFakeTimers();
    localStorage.setItem(
      'tarn.offline.outbox.d1',
      JSON.stringify({ documentId: 'd1', text: 'x', baseRevision: null, queuedAt: 1, attempts: 0 }),
    );
    await queueWrite(outboxEntry('d2', { text: 'y', queuedAt: 2 }));
    const timers = vi.getTimerCount();
    const stop = startSync();
    expect(vi.getTimerCount()).toBe(timers);
    await syncNow();
    expect(syncState()).toEqual({ pending: 0, stuck: 0 });
    expect(localStorage.getItem('tarn.offline.outbox.d2')).toBeNull();
    stop();
  });
});
