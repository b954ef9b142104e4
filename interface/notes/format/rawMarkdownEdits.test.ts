// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { insertLink, toggleWrap } from './rawMarkdownEdits';

describe('toggleWrap', () => {
  it.each([
    ['wraps a range', 'a bold b', 2, 6, '**', 'a **bold** b', 4, 8],
    ['puts a caret between the delimiters', 'ab', 1, 1, '_', 'a__b', 2, 2],
    ['unwraps delimiters around the selection', 'a **bold** b', 4, 8, '**', 'a bold b', 2, 6],
    ['unwraps delimiters inside the selection', 'a **bold** b', 2, 10, '**', 'a bold b', 2, 6],
    ['wraps a selection too short to hold both delimiters', '**', 0, 2, '**', '******', 2, 4],
    ['wraps at the very start', 'x', 0, 1, '~~', '~~x~~', 2, 3],
  ])('%s', (_name, text, start, end, delimiter, result, newStart, newEnd) => {
    expect(toggleWrap(text, { start, end }, delimiter)).toEqual({
      text: result,
      selection: { start: newStart, end: newEnd },
    });
  });
});

describe('insertLink', () => {
  it.each([
    ['an address becomes the target', 'see https://a.b now', 4, 15, 'see [](https://a.b) now', 5],
    ['a trimmed address', 'x  mailto:a@b ', 1, 14, 'x[](mailto:a@b)', 2],
    ['a word becomes the label', 'see docs', 4, 8, 'see [docs]()', 11],
    ['a caret makes an empty link', 'ab', 1, 1, 'a[]()b', 4],
    ['an address with a space is a label', 'http://a b', 0, 10, '[http://a b]()', 13],
  ])('%s', (_name, text, start, end, result, caret) => {
    expect(insertLink(text, { start, end })).toEqual({
      text: result,
      selection: { start: caret, end: caret },
    });
  });
});
