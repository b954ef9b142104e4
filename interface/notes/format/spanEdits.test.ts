// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Mark, Span } from './span';
import { diffEdit, replaceRange, setLink, toggleMark } from './spanEdits';
import { span } from './testing/spanShape';

describe('diffEdit', () => {
  it.each([
    ['typing a character', 'abc', 'abXc', { start: 2, removedEnd: 2, inserted: 'X' }],
    ['deleting a range', 'abcdef', 'af', { start: 1, removedEnd: 5, inserted: '' }],
    [
      'replacing a selection',
      'hello world',
      'hello there',
      { start: 6, removedEnd: 11, inserted: 'there' },
    ],
    ['typing a repeated letter', 'aa', 'aaa', { start: 2, removedEnd: 2, inserted: 'a' }],
    ['no change', 'same', 'same', { start: 4, removedEnd: 4, inserted: '' }],
  ])('%s', (_name, before, after, change) => {
    expect(diffEdit(before, after)).toEqual(change);
  });
});

describe('replaceRange', () => {
  const spans = [span('ab', [], 'u'), span('cd', ['strong'])];

  it.each<[string, number, number, string, Span[]]>([
    [
      'typing at the start extends the link',
      0,
      0,
      'X',
      [span('Xab', [], 'u'), span('cd', ['strong'])],
    ],
    [
      'typing after the link is plain',
      2,
      2,
      'X',
      [span('ab', [], 'u'), span('X'), span('cd', ['strong'])],
    ],
    [
      'typing inside strong continues it',
      3,
      3,
      'X',
      [span('ab', [], 'u'), span('cXd', ['strong'])],
    ],
    [
      'replacing across spans takes the style at the start',
      1,
      3,
      'X',
      [span('aX', [], 'u'), span('d', ['strong'])],
    ],
    ['deleting everything', 0, 4, '', []],
  ])('%s', (_name, start, end, text, result) => {
    expect(replaceRange(spans, start, end, text)).toEqual(result);
  });

  it('uses a typing style with its marks put in canonical order', () => {
    const style = { marks: ['code', 'strong'] as Mark[], href: null };
    expect(replaceRange(spans, 4, 4, 'e', style)).toEqual([
      ...spans,
      span('e', ['strong', 'code']),
    ]);
  });

  it('gives back the same list when nothing is replaced', () => {
    expect(replaceRange(spans, 2, 2, '')).toBe(spans);
  });
});

describe('toggleMark and setLink', () => {
  const spans = [span('one two', []), span(' three', ['em'])];

  it.each<[string, number, number, Span[]]>([
    ['adds the mark', 0, 3, [span('one', ['strong']), span(' two'), span(' three', ['em'])]],
    [
      'narrows the selection by its whitespace',
      3,
      8,
      [span('one '), span('two', ['strong']), span(' three', ['em'])],
    ],
    [
      'adds it across spans',
      3,
      13,
      [span('one '), span('two', ['strong']), span(' three', ['strong', 'em'])],
    ],
  ])('toggleMark %s', (_name, start, end, result) => {
    expect(toggleMark(spans, { start, end }, 'strong')).toEqual(result);
  });

  it('removes a mark that every character of the selection has', () => {
    expect(toggleMark(spans, { start: 7, end: 13 }, 'em')).toEqual([
      span('one two'),
      span(' ', ['em']),
      span('three'),
    ]);
    expect(toggleMark(spans, { start: 7, end: 13 }, 'em')).toEqual(
      toggleMark(spans, { start: 8, end: 13 }, 'em'),
    );
  });

  it('adds a mark that only part of the selection has', () => {
    expect(toggleMark(spans, { start: 4, end: 13 }, 'em')).toEqual([
      span('one '),
      span('two three', ['em']),
    ]);
  });

  it.each([
    ['a selection of whitespace', 3, 4],
    ['a caret', 2, 2],
  ])('does nothing for %s', (_name, start, end) => {
    expect(toggleMark(spans, { start, end }, 'em')).toBe(spans);
    expect(setLink(spans, { start, end }, 'u')).toBe(spans);
  });

  it('links and unlinks the narrowed selection', () => {
    const linked = setLink(spans, { start: 0, end: 4 }, 'https://x');
    expect(linked).toEqual([span('one', [], 'https://x'), span(' two'), span(' three', ['em'])]);
    expect(setLink(linked, { start: 0, end: 3 }, null)).toEqual(spans);
  });
});
