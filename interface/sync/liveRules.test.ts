// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  LIVE_MIN_GAP_MS,
  liveSocketUrl,
  liveTickDelay,
  nudgeConcerns,
  nudgeKind,
  readLiveMessage,
  reconnectDelay,
  silenceLimit,
  type LiveMessage,
  type NudgeKind,
} from './liveRules';

describe('nudgeKind', () => {
  it.each<[unknown, NudgeKind | undefined]>([
    ['documents', 'documents'],
    ['collections', 'collections'],
    ['Documents', undefined],
    ['users', undefined],
    [undefined, undefined],
    [null, undefined],
    [3, undefined],
  ])('%j is %j', (k, kind) => {
    expect(nudgeKind(k)).toBe(kind);
  });
});

describe('nudgeConcerns', () => {
  it.each<[readonly NudgeKind[] | undefined, NudgeKind | undefined, boolean]>([
    [undefined, 'documents', true],
    [[], 'collections', true],
    [['documents'], undefined, true],
    [['documents'], 'documents', true],
    [['documents'], 'collections', false],
    [['documents', 'collections'], 'collections', true],
  ])('listening for %j, a nudge of %j: %s', (kinds, kind, concerned) => {
    expect(nudgeConcerns(kinds, kind)).toBe(concerned);
  });
});

describe('liveTickDelay', () => {
  it.each<[number | null, number, number | undefined, number]>([
    [null, 5000, undefined, 0],
    [10_000, 10_400, undefined, 600],
    [10_000, 11_000, undefined, 0],
    [10_000, 30_000, undefined, 0],
    [10_000, 10_000, 250, 250],
    // A last run stamped in the future (clock changed) never waits longer than the gap.
    [20_000, 10_000, undefined, LIVE_MIN_GAP_MS],
  ])('since %j, now %j, gap %j: %j ms', (since, now, minGapMs, delay) => {
    expect(liveTickDelay({ since, now, minGapMs })).toBe(delay);
  });
});

describe('liveSocketUrl', () => {
  it.each<[string, string, string]>([
    ['https://tarn.example.com/', 'a/b', 'wss://tarn.example.com/tarn/live?ticket=a%2Fb'],
    ['http://127.0.0.1:3001', 'a b', 'ws://127.0.0.1:3001/tarn/live?ticket=a%20b'],
    [
      'https://example.com/base//',
      'x+y=z&w',
      'wss://example.com/base/tarn/live?ticket=x%2By%3Dz%26w',
    ],
  ])('%s with ticket %j is %s', (base, ticket, address) => {
    expect(liveSocketUrl(base, ticket)).toBe(address);
  });
});

describe('reconnectDelay', () => {
  it.each<[number, number, number]>([
    [0, 0, 1000],
    [1, 0, 1000],
    [1, 0.999, 1250],
    [2, 0, 2000],
    [3, 0.5, 4500],
    [4, 0, 8000],
    [5, 0.999, 19_996],
    [6, 0, 30_000],
    [6, 0.999, 37_493],
    [40, 0, 30_000],
  ])('attempt %j with jitter %j: %j ms', (attempt, jitter, delay) => {
    expect(reconnectDelay({ attempt, jitter })).toBe(delay);
  });

  it('takes another base and cap', () => {
    expect(reconnectDelay({ attempt: 3, jitter: 0, baseMs: 100, maxMs: 250 })).toBe(250);
  });
});

describe('silenceLimit', () => {
  it.each<[number, number]>([
    [25_000, 62_500],
    [10_000, 25_000],
    [1000, 5000],
    [2001, 5003],
    [333.3, 5000],
  ])('for a heartbeat of %j ms: %j ms', (heartbeatMs, limit) => {
    expect(silenceLimit(heartbeatMs)).toBe(limit);
  });
});

describe('readLiveMessage', () => {
  it.each<[unknown, LiveMessage | null]>([
    [
      { t: 'hello', heartbeatMs: 10_000 },
      { t: 'hello', heartbeatMs: 10_000 },
    ],
    [{ t: 'hello', heartbeatMs: '10000' }, null],
    [{ t: 'hello' }, null],
    [{ t: 'hb' }, { t: 'hb' }],
    [
      { t: 'ch', k: 'documents' },
      { t: 'ch', kind: 'documents' },
    ],
    [
      { t: 'ch', k: 'users' },
      { t: 'ch', kind: undefined },
    ],
    [{ t: 'ch' }, { t: 'ch', kind: undefined }],
    [{ t: 'bye' }, null],
    [['hb'], null],
    ['hb', null],
    [null, null],
  ])('%j is %j', (value, message) => {
    expect(readLiveMessage(value)).toEqual(message);
  });
});
