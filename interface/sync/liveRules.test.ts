// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  LIVE_MIN_GAP_MS,
  liveTickDelay,
  nudgeConcerns,
  nudgeKind,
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
