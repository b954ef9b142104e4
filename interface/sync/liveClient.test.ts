// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LiveClient } from './liveClient';
import { IDLE_RETRY_MS } from './liveRules';
import { FakeLiveSockets } from './testSupport/fakeLiveSockets';

const ADDRESS = 'ws://backend.test/tarn/live?ticket=t';

let sockets: FakeLiveSockets;
let tickets: ReturnType<typeof vi.fn<() => Promise<string | null>>>;
let jitter: number;
let client: LiveClient;
const removers: (() => void)[] = [];

function keep(remove: () => void) {
  removers.push(remove);
  return remove;
}

const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

/** Subscribes, becomes active and lets the ticket request finish. */
async function attach(callback = vi.fn()) {
  keep(client.subscribe(callback));
  client.setActive(true);
  await advance(0);
  return callback;
}

/** An open socket with a poller attached. */
async function connect(callback = vi.fn()) {
  await attach(callback);
  sockets.latest.serverOpens();
  return callback;
}

beforeEach(() => {
  vi.useFakeTimers();
  sockets = new FakeLiveSockets();
  tickets = vi.fn(() => Promise.resolve<string | null>(ADDRESS));
  jitter = 0;
  client = new LiveClient({
    createLiveTicket: tickets,
    openWebSocket: sockets.open,
    random: () => jitter,
  });
});

afterEach(() => {
  removers.splice(0).forEach((remove) => remove());
  client.setActive(false);
  vi.useRealTimers();
});

describe('the wanted rule', () => {
  it('opens exactly one socket for any number of pollers while active', async () => {
    await attach();
    keep(client.subscribe(vi.fn()));
    await advance(0);
    expect(sockets.opened).toHaveLength(1);
    expect(sockets.latest.address).toBe(ADDRESS);
    expect(tickets).toHaveBeenCalledTimes(1);
  });

  it('opens nothing while inactive or without pollers', async () => {
    const stop = client.subscribe(vi.fn());
    await advance(IDLE_RETRY_MS);
    stop();
    client.setActive(true);
    await advance(IDLE_RETRY_MS * 2);
    expect(tickets).not.toHaveBeenCalled();
    expect(sockets.opened).toHaveLength(0);
  });

  it('closes the socket and tells the watchers when the last poller leaves', async () => {
    const watcher = vi.fn();
    keep(client.watch(watcher));
    const stopFirst = client.subscribe(vi.fn());
    const stopLast = client.subscribe(vi.fn());
    client.setActive(true);
    await advance(0);
    sockets.latest.serverOpens();
    stopFirst();
    expect(sockets.latest.closed).toBe(false);
    stopLast();
    expect(sockets.latest.closed).toBe(true);
    expect(watcher.mock.calls).toEqual([[true], [false]]);
  });

  it('closes in the background and dials at once, from the first attempt, when active again', async () => {
    await connect();
    client.setActive(false);
    expect(sockets.latest.closed).toBe(true);
    client.setActive(true);
    await advance(0);
    expect(sockets.opened).toHaveLength(2);
  });
});

describe('messages', () => {
  it('turns each change message into a nudge for every poller', async () => {
    const first = await connect();
    const second = vi.fn();
    keep(client.subscribe(second));
    for (const k of ['documents', 'collections', 'users', undefined]) {
      sockets.latest.serverSends({ t: 'ch', k });
    }
    const expected = [['documents'], ['collections'], [undefined], [undefined]];
    expect(first.mock.calls).toEqual(expected);
    expect(second.mock.calls).toEqual(expected);
  });

  it('drops what is not a message it knows', async () => {
    const heard = await connect();
    for (const message of [
      null,
      3,
      'ch',
      ['ch'],
      { t: 'CH' },
      { k: 'documents' },
      { t: 'hello' },
    ]) {
      sockets.latest.serverSends(message);
    }
    expect(heard).not.toHaveBeenCalled();
  });

  it('still nudges the others when one poller throws', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await connect(
      vi.fn(() => {
        throw new Error('broken');
      }),
    );
    const after = vi.fn();
    keep(client.subscribe(after));
    sockets.latest.serverSends({ t: 'ch', k: 'documents' });
    expect(after).toHaveBeenCalledWith('documents');
  });
});

describe('the heartbeat watchdog', () => {
  it('closes a socket that falls silent for 2.5 heartbeats, then reconnects after 1 to 1.25 s', async () => {
    const watcher = vi.fn();
    keep(client.watch(watcher));
    await connect();
    sockets.latest.serverSends({ t: 'hello', heartbeatMs: 10_000 });
    sockets.latest.serverSends({ t: 'hb' });
    jitter = 0.999;
    await advance(24_999);
    expect(sockets.latest.closed).toBe(false);
    await advance(1);
    expect(sockets.latest.closed).toBe(true);
    expect(watcher.mock.calls).toEqual([[true], [false]]);

    await advance(1249);
    expect(tickets).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(tickets).toHaveBeenCalledTimes(2);
    expect(sockets.opened).toHaveLength(2);
  });

  it('runs only once a heartbeat was seen, whatever hello said', async () => {
    await connect();
    sockets.latest.serverSends({ t: 'hello', heartbeatMs: 1000 });
    await advance(600_000);
    expect(sockets.latest.closed).toBe(false);
  });

  it('is put back by every message once heartbeats are seen, across reconnections', async () => {
    await connect();
    sockets.latest.serverSends({ t: 'hb' });
    await advance(60_000);
    sockets.latest.serverSends({ t: 'ch', k: 'documents' });
    await advance(60_000);
    expect(sockets.latest.closed).toBe(false);
    await advance(2_500);
    expect(sockets.latest.closed).toBe(true);

    // The next socket is watched from its first message on, even before a heartbeat.
    await advance(1000);
    sockets.latest.serverOpens();
    sockets.latest.serverSends({ t: 'hello', heartbeatMs: 25_000 });
    await advance(62_500);
    expect(sockets.latest.closed).toBe(true);
  });
});

describe('reconnection', () => {
  it('waits about 1, 2, 4, 8 and 16 s after failed dials, then 30 s', async () => {
    tickets.mockRejectedValue('Failed to connect to 127.0.0.1 port 3001');
    await attach();
    const waits: number[] = [];
    let calls = tickets.mock.calls.length;
    let waited = 0;
    while (waits.length < 7) {
      await advance(100);
      waited += 100;
      if (tickets.mock.calls.length > calls) {
        calls = tickets.mock.calls.length;
        waits.push(waited);
        waited = 0;
      }
    }
    expect(waits).toEqual([1000, 2000, 4000, 8000, 16_000, 30_000, 30_000]);
  });

  it('counts from the first attempt again after a socket opened', async () => {
    await connect();
    sockets.latest.serverCloses();
    await advance(1000);
    sockets.latest.serverCloses(); // never opened
    await advance(2000);
    sockets.latest.serverOpens();
    sockets.latest.serverCloses();
    await advance(999);
    expect(sockets.opened).toHaveLength(3);
    await advance(1);
    expect(sockets.opened).toHaveLength(4);
  });

  it('gives every poller one catch-up nudge when a lost socket is back', async () => {
    const heard = await connect();
    sockets.latest.serverCloses();
    await advance(1000);
    expect(heard).not.toHaveBeenCalled();
    sockets.latest.serverOpens();
    expect(heard.mock.calls).toEqual([[undefined]]);
    // A close while not wanted leaves nothing to catch up on.
    client.setActive(false);
    client.setActive(true);
    await advance(0);
    sockets.latest.serverOpens();
    expect(heard).toHaveBeenCalledTimes(1);
  });

  it('asks again every minute while there is no live channel', async () => {
    tickets.mockResolvedValue(null);
    await attach();
    expect(tickets).toHaveBeenCalledTimes(1);
    await advance(IDLE_RETRY_MS - 1);
    expect(tickets).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(tickets).toHaveBeenCalledTimes(2);
    expect(sockets.opened).toHaveLength(0);
    // Coming back to the foreground asks at once.
    client.setActive(false);
    client.setActive(true);
    await advance(0);
    expect(tickets).toHaveBeenCalledTimes(3);
  });

  it('starts nothing when the answer comes after the last poller left', async () => {
    let answer: (address: string | null) => void = () => undefined;
    tickets.mockImplementation(() => new Promise((settle) => (answer = settle)));
    const stop = client.subscribe(vi.fn());
    client.setActive(true);
    stop();
    answer(ADDRESS);
    await advance(IDLE_RETRY_MS * 2);
    expect(sockets.opened).toHaveLength(0);
    expect(tickets).toHaveBeenCalledTimes(1);
  });

  it('ignores a socket it has let go of', async () => {
    const heard = vi.fn();
    const watcher = vi.fn();
    keep(client.watch(watcher));
    await connect(heard);
    const old = sockets.latest;
    client.setActive(false);
    old.serverSends({ t: 'ch', k: 'documents' });
    old.serverCloses();
    old.serverOpens();
    expect(heard).not.toHaveBeenCalled();
    expect(watcher.mock.calls).toEqual([[true], [false]]);
    await advance(60_000);
    expect(sockets.opened).toHaveLength(1);
  });
});
