// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatRelative } from './formatRelative';

// The interface language is English under the tests' locale.
const NOW = new Date(2026, 4, 20, 12, 0, 0).getTime();
const ago = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();

describe('formatRelative', () => {
  it.each([
    ['a time in the future', ago(-3600), 'just now'],
    ['59 seconds', ago(59), 'just now'],
    ['59.6 seconds, which round to a minute', ago(59.6), '1 min ago'],
    ['exactly 60 seconds', ago(60), '1 min ago'],
    ['59 minutes 59 seconds', ago(3599), '59 min ago'],
    ['one hour', ago(3600), '1 hour ago'],
    ['two hours and a half', ago(9000), '2 hours ago'],
    ['exactly 24 hours', ago(86_400), 'yesterday'],
    ['two days', ago(2 * 86_400), '2 days ago'],
    ['29 days', ago(29 * 86_400 + 3600), '29 days ago'],
  ])('%s', (_name, timestamp, expected) => {
    expect(formatRelative(timestamp, NOW)).toBe(expected);
  });

  it('gives the day and month from 30 days on, and the year only when it is not this one', () => {
    expect(formatRelative(new Date(2026, 3, 5, 9, 0).toISOString(), NOW)).toBe('5 Apr');
    expect(formatRelative(new Date(2025, 11, 31, 23, 0).toISOString(), NOW)).toBe('31 Dec 2025');
    expect(formatRelative(ago(30 * 86_400), NOW)).toBe('20 Apr');
  });

  it('gives the empty text for a time it cannot read', () => {
    expect(formatRelative('not a time', NOW)).toBe('');
    expect(formatRelative('', NOW)).toBe('');
  });
});
