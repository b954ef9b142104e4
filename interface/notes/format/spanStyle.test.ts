// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Mark } from './span';
import { hrefAt, marksAt, styleAt } from './spanStyle';
import { span } from './testing/spanShape';

const linkedStart = [span('ab', [], 'u'), span('cd', ['em']), span('ef', ['em', 'strong'])];

describe('styleAt', () => {
  it.each<[string, number, Mark[], string | null]>([
    ['at the very start takes the first character', 0, [], 'u'],
    ['inside a link continues it', 1, [], 'u'],
    ['right after a link does not continue it', 2, [], null],
    ['continues the marks before the caret', 4, ['em'], null],
    ['at the end takes the last character', 6, ['strong', 'em'], null],
  ])('%s', (_name, offset, marks, href) => {
    expect(styleAt(linkedStart, offset)).toEqual({ marks, href });
  });

  it('is plain in an empty block', () => {
    expect(styleAt([], 0)).toEqual({ marks: [], href: null });
  });
});

describe('marksAt and hrefAt', () => {
  it.each<[string, number, number, Mark[], string | null]>([
    ['a caret', 3, 3, ['em'], null],
    ['a range with one mark throughout', 2, 6, ['em'], null],
    ['a range inside a link', 0, 2, [], 'u'],
    ['a range over two targets', 1, 3, [], null],
    ['a range past the end', 6, 9, [], null],
  ])('%s', (_name, start, end, marks, href) => {
    expect(marksAt(linkedStart, { start, end })).toEqual(marks);
    expect(hrefAt(linkedStart, { start, end })).toBe(href);
  });
});
