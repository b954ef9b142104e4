// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatRelative } from './relativeTime';
import { translate } from './text';

const NOW = new Date(2026, 5, 15, 12, 0, 0);
const ago = (seconds: number) => new Date(NOW.getTime() - seconds * 1000).toISOString();
const english = (key: Parameters<typeof translate>[1], params?: Record<string, number>) =>
  translate('en', key, params);

describe('formatRelative', () => {
  it.each([
    ['in the future', new Date(NOW.getTime() + 60_000).toISOString(), english('time.now')],
    ['59 s', ago(59), english('time.now')],
    ['exactly 60 s', ago(60), english('time.minutes', { count: 1 })],
    ['59 min 59 s', ago(3599), english('time.minutes', { count: 59 })],
    ['one hour', ago(3600), english('time.hour')],
    ['five hours', ago(5 * 3600 + 10), english('time.hours', { count: 5 })],
    ['exactly 24 h', ago(86_400), english('time.yesterday')],
    ['29 days', ago(29 * 86_400 + 5), english('time.days', { count: 29 })],
  ])('%s', (_name, timestamp, expected) => {
    // The tests run in English (see the vitest set-up); the catalogue decides the words.
    expect(formatRelative(timestamp, NOW)).toBe(expected);
  });

  it('writes a date from 30 days on, with the year only when it differs', () => {
    expect(formatRelative(new Date(2026, 4, 16, 12).toISOString(), NOW)).toBe('16 May');
    expect(formatRelative(new Date(2025, 11, 3).toISOString(), NOW)).toBe('3 Dec 2025');
  });

  it('gives the empty text for what is not a time', () => {
    expect(formatRelative('not a time', NOW)).toBe('');
    expect(formatRelative(undefined, NOW)).toBe('');
  });
});
