// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { emojiIcon, highlightRuns, stripHighlight, withEmoji } from './rowText';

describe('emojiIcon and withEmoji', () => {
  it.each([
    [null, ''],
    ['', ''],
    ['   ', ''],
    ['collection', ''],
    ['beaker_2-x', ''],
    ['  🌿 ', '🌿'],
    ['👩‍💻', '👩‍💻'],
    // Not an icon name: anything beyond letters, digits, "_" and "-".
    ['ok!', 'ok!'],
  ])('emojiIcon(%j) is %j', (icon, emoji) => {
    expect(emojiIcon(icon)).toBe(emoji);
  });

  it('puts the emoji and a space before the text, or leaves the text alone', () => {
    expect(withEmoji(' 📚', 'Reading')).toBe('📚 Reading');
    expect(withEmoji('book', 'Reading')).toBe('Reading');
    expect(withEmoji(undefined, '')).toBe('');
  });
});

describe('stripHighlight and highlightRuns', () => {
  const cases: [string, string, [string, boolean][]][] = [
    [
      'the <b>plumber</b> came',
      'the plumber came',
      [
        ['the ', false],
        ['plumber', true],
        [' came', false],
      ],
    ],
    [
      '  <b>a</b>\n\n  <B>b</B>  ',
      'a b',
      [
        ['a', true],
        [' ', false],
        ['b', true],
      ],
    ],
    ['x <i>y</i> <script>z</script>', 'x y z', [['x y z', false]]],
    // A < runs to the next >, mark or not; one with no > after it is text.
    ['1 < 2 and <b>3</b>', '1 3', [['1 3', false]]],
    ['a < b', 'a < b', [['a < b', false]]],
    ['<b>unclosed', 'unclosed', [['unclosed', true]]],
    ['', '', []],
  ];

  it.each(cases)('%j', (context, plain, runs) => {
    expect(stripHighlight(context)).toBe(plain);
    const got = highlightRuns(context);
    expect(got.map((run) => [run.text, run.marked])).toEqual(runs);
    expect(got.map((run) => run.text).join('')).toBe(plain);
  });
});
