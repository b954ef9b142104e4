// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  MAX_POLL_INTERVAL_MS,
  NOTE_MAX_POLL_INTERVAL_MS,
  POLL_INTERVAL_MS,
  pollDelay,
  pollInterval,
  shouldApply,
  shouldPoll,
  type DocumentSyncStatus,
} from './pollRules';

describe('shouldPoll', () => {
  const ready = { active: true, visible: true, hasPendingWrite: false };

  it.each<[DocumentSyncStatus, boolean]>([
    ['synced', true],
    ['error', true],
    ['loading', false],
    ['dirty', false],
    ['saving', false],
    ['offline', false],
    ['conflict', false],
  ])('a shown screen in "%s" polls: %s', (status, polls) => {
    expect(shouldPoll({ status, ...ready })).toBe(polls);
  });

  it.each([
    ['in the background', { active: false }],
    ['not visible', { visible: false }],
    ['with a write waiting', { hasPendingWrite: true }],
  ])('a synced screen %s does not poll', (_, change) => {
    expect(shouldPoll({ status: 'synced', ...ready, ...change })).toBe(false);
  });
});

describe('shouldApply', () => {
  it.each([
    [false, false, true],
    [true, false, false],
    [false, true, false],
    [true, true, false],
  ])('busy %s, pending %s: %s', (busy, hasPendingWrite, applies) => {
    expect(shouldApply({ busy, hasPendingWrite })).toBe(applies);
  });
});

describe('pollInterval', () => {
  it.each([
    [0, 30_000],
    [1, 30_000],
    [2, 60_000],
    [3, 120_000],
    [5, 120_000],
    [40, 120_000],
  ])('after %i quiet polls with the defaults: %i ms', (quiet, interval) => {
    expect(pollInterval({ quiet })).toBe(interval);
  });

  it.each([
    [1, 30_000],
    [2, 60_000],
    [3, 60_000],
  ])('with the note cap, after %i quiet polls: %i ms', (quiet, interval) => {
    expect(pollInterval({ quiet, maxMs: NOTE_MAX_POLL_INTERVAL_MS })).toBe(interval);
  });

  it('doubles from its own base', () => {
    expect(pollInterval({ quiet: 3, baseMs: 1000, maxMs: 10_000 })).toBe(4000);
    expect(POLL_INTERVAL_MS).toBe(30_000);
    expect(MAX_POLL_INTERVAL_MS).toBe(120_000);
  });
});

describe('pollDelay', () => {
  const now = 100_000;
  it.each([
    ['no run yet', null, 30_000],
    ['the last run 10 s ago', now - 10_000, 20_000],
    ['the last run 40 s ago', now - 40_000, 0],
    ['the last run just now', now, 30_000],
    ['a last run stamped in the future', now + 5_000, 30_000],
  ])('with %s', (_, since, delay) => {
    expect(pollDelay({ since, now, intervalMs: 30_000 })).toBe(delay);
  });
});
