// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { displayText, storedTaskText } from './taskText';

const shown = (rawText: string) => displayText({ rawText });

describe('displayText', () => {
  it.each([
    ['Buy milk', 'Buy milk'],
    ['  padded  ', 'padded'],
    ['first\\nsecond', 'first\nsecond'],
    ['a\\n\\nb', 'a\n\nb'],
    ['ends with a break\\n', 'ends with a break'],
    ['hard break at the end \\', 'hard break at the end'],
    ['hard break at the end\\  ', 'hard break at the end'],
    ['three \\\\\\', 'three \\'],
    ['C:\\\\path', 'C:\\path'],
    ['C:\\\\new', 'C:\\new'],
    ['typed backslash n: \\\\n', 'typed backslash n: \\n'],
    ['trailing typed backslash \\\\', 'trailing typed backslash \\'],
    ['\\[not a link\\] \\*plain\\* \\#1 \\- \\_x\\_ \\~', '[not a link] *plain* #1 - _x_ ~'],
    ['legacy C:\\path and \\d', 'legacy C:\\path and \\d'],
    ['N is not a break: \\N', 'N is not a break: \\N'],
    ['', ''],
    ['\\', ''],
  ])('shows %j as %j', (rawText, text) => {
    expect(shown(rawText)).toBe(text);
  });
});

describe('displayText of long runs of backslashes', () => {
  it.each([
    ['inside the text', `${'\\'.repeat(200_000)}x`, `${'\\'.repeat(100_000)}x`],
    ['at the end, paired', `x${'\\'.repeat(200_000)}`, `x${'\\'.repeat(100_000)}`],
    ['at the end, one unpaired', `x${'\\'.repeat(200_001)}`, `x${'\\'.repeat(100_000)}`],
  ])('decodes a run %s', (_, rawText, text) => {
    expect(shown(rawText)).toBe(text);
  });
});

describe('storedTaskText', () => {
  it.each([
    ['plain', 'plain'],
    ['two\nlines', 'two\\nlines'],
    ['crlf\r\nlines', 'crlf\\nlines'],
    ['lone\rreturn', 'lone\\nreturn'],
    ['unicode\u2028line\u2029paragraph', 'unicode\\nline\\nparagraph'],
    ['a\n\nb', 'a\\n\\nb'],
    ['C:\\path', 'C:\\\\path'],
    ['typed \\n', 'typed \\\\n'],
    ['*stars* [brackets] #tag & <x>', '*stars* [brackets] #tag & <x>'],
  ])('stores %j as %j', (text, rawText) => {
    expect(storedTaskText(text)).toBe(rawText);
  });

  it('keeps a stored text on one line', () => {
    fc.assert(
      fc.property(fc.string({ unit: 'grapheme' }), (text) => {
        expect(storedTaskText(text)).not.toMatch(/[\r\n\u2028\u2029]/);
      }),
    );
  });

  it('shows any stored text as typed, with line breaks unified and ends trimmed', () => {
    const typed = fc.string({
      unit: fc.oneof(
        fc.constantFrom('\\', 'n', '\n', '\r', '\r\n', '\u2028', ' ', '*', '[', '#', 'x'),
        fc.string({ unit: 'grapheme', maxLength: 3 }),
      ),
    });
    fc.assert(
      fc.property(typed, (text) => {
        const expected = text.replace(/\r\n|[\r\u2028\u2029]/g, '\n').trim();
        expect(shown(storedTaskText(text))).toBe(expected);
      }),
    );
  });
});
