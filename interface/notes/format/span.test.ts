// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Span } from './span';
import { normalizeSpans, sameSpans, sliceSpans, textOf } from './span';
import { span } from './testing/spanShape';

describe('spans', () => {
  it.each<[string, Span[], Span[]]>([
    ['drops empty spans', [span(''), span('a'), span('', ['em'])], [span('a')]],
    [
      'merges equal neighbours',
      [span('a', ['em']), span('b', ['em']), span('c')],
      [span('ab', ['em']), span('c')],
    ],
    ['merges across a dropped empty span', [span('a'), span('', ['em']), span('b')], [span('ab')]],
    [
      'keeps neighbours with other targets apart',
      [span('a', [], 'x'), span('b', [], 'y')],
      [span('a', [], 'x'), span('b', [], 'y')],
    ],
  ])('normalizeSpans %s', (_name, spans, normal) => {
    expect(normalizeSpans(spans)).toEqual(normal);
  });

  it('gives back the same list when it is already in normal form', () => {
    const spans = [span('a', ['em']), span('b')];
    expect(normalizeSpans(spans)).toBe(spans);
  });

  it.each<[string, Span[], Span[], boolean]>([
    ['equal lists', [span('a', ['em'])], [span('a', ['em'])], true],
    ['other marks', [span('a', ['em'])], [span('a', ['strong'])], false],
    ['another target', [span('a', [], 'x')], [span('a', [], null)], false],
    ['other lengths', [span('a')], [span('a'), span('b', ['em'])], false],
    ['other text', [span('a')], [span('b')], false],
  ])('sameSpans of %s', (_name, a, b, same) => {
    expect(sameSpans(a, b)).toBe(same);
  });

  it('sliceSpans cuts the spans at the ends of the range', () => {
    const spans = [span('abc'), span('def', ['em']), span('gh', [], 'u')];
    expect(sliceSpans(spans, 2, 7)).toEqual([span('c'), span('def', ['em']), span('g', [], 'u')]);
    expect(sliceSpans(spans, 4, 4)).toEqual([]);
    expect(textOf(spans)).toBe('abcdefgh');
  });
});
