// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { withPinned } from './visibleRows';

const range = { startIndex: 10, endIndex: 12, overscan: 1, count: 100 };

describe('withPinned', () => {
  it.each([
    ['nothing pinned', [], [9, 10, 11, 12, 13]],
    ['a row above and one below the view, in list order', [50, 2], [2, 9, 10, 11, 12, 13, 50]],
    ['a row already in view only once', [11], [9, 10, 11, 12, 13]],
    ['indexes outside the list left out', [-1, 100], [9, 10, 11, 12, 13]],
  ])('%s', (_, pinned, expected) => {
    expect(withPinned(pinned)(range)).toEqual(expected);
  });
});
