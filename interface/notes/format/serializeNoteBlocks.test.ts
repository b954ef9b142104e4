// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { paragraphBlock } from './block';
import { listNumbers } from './listNumbers';
import { parseNoteBlocks } from './parseNoteBlocks';
import { codeFence, serializeNoteBlocks } from './serializeNoteBlocks';
import { blockList } from './testing/blockList';
import type { BlockShape } from './testing/blockShape';
import { code, heading, item, para, quote, raw, rule, shapes } from './testing/blockShape';

describe('serializeNoteBlocks', () => {
  it.each<[string, BlockShape[], string]>([
    ['nothing', [], ''],
    ['an empty paragraph', [para('')], ''],
    ['a heading', [heading(3, 'x')], '### x'],
    ['a quote with an empty line', [quote('a\n\n b')], '> a\n>\n>  b'],
    ['a rule', [rule], '---'],
    ['raw text', [raw('|a|\n|-|')], '|a|\n|-|'],
    ['a code block with its language', [code('x', 'ts')], '```ts\nx\n```'],
    ['an info word that starts with a backtick', [code('x', '`a')], '``` `a\nx\n```'],
    ['an item made while editing', [item('x', { depth: 2 })], '    * x'],
    [
      'task items',
      [item('a', { checked: true, marker: '+' }), item('b', { checked: false })],
      '+ [x] a\n* [ ] b',
    ],
    ['a hard break', [item('a', { marker: '-', hardBreak: ' \\' })], '- a \\'],
    [
      'a spaced item',
      [item('a', { ordered: true }), item('b', { ordered: true, spaced: true })],
      '1. a\n\n2. b',
    ],
    ['a list after a paragraph', [para('p'), item('a')], 'p\n\n* a'],
    ['a numbered item without a number', [item('a', { ordered: true })], '1. a'],
  ])('writes %s', (_name, list, written) => {
    expect(serializeNoteBlocks(blockList(...list))).toBe(written);
  });

  it('writes the empty paragraph the editor shows for an empty note as the empty string', () => {
    expect(serializeNoteBlocks([paragraphBlock()])).toBe('');
  });

  describe('code fences', () => {
    it.each<[string, string, string]>([
      ['no backticks', 'x', '```'],
      ['an inline run', 'a ``` b', '```'],
      ['a closing line', 'a\n```\nb', '````'],
      ['indented closing lines with trailing spaces', '   ````  \n\t```', '`````'],
      ['a run indented by four', '    ```', '```'],
      ['a tilde line', '~~~', '```'],
    ])('%s', (_name, text, fence) => {
      expect(codeFence(text)).toBe(fence);
    });

    it.each([
      ['a closing line in a tilde block', '~~~\n```\n~~~'],
      ['typed closing lines of several lengths', '```js\n~~~\n````\n```\n~~~~~'],
    ])('reads back whole: %s', (_name, source) => {
      const first = parseNoteBlocks(source);
      const written = serializeNoteBlocks(first);
      expect(shapes(parseNoteBlocks(written))).toEqual(shapes(first));
      expect(serializeNoteBlocks(parseNoteBlocks(written))).toBe(written);
    });

    it('encloses a code block whose text was typed with fence lines', () => {
      const typed = blockList(code('before\n```\n`````\nafter', 'sh'));
      const written = serializeNoteBlocks(typed);
      expect(written).toBe('``````sh\nbefore\n```\n`````\nafter\n``````');
      expect(shapes(parseNoteBlocks(written))).toEqual(shapes(typed));
    });
  });
});

describe('listNumbers', () => {
  it.each<[string, BlockShape[], (number | null)[]]>([
    [
      'a run counts from 1',
      [item('a', { ordered: true }), item('b', { ordered: true }), item('c', { ordered: true })],
      [1, 2, 3],
    ],
    [
      'deeper items do not interrupt the outer count',
      [
        item('a', { ordered: true }),
        item('x', { ordered: true, depth: 1 }),
        item('y', { depth: 1 }),
        item('b', { ordered: true }),
      ],
      [1, 1, null, 2],
    ],
    [
      'returning outwards drops the deeper counts',
      [
        item('a', { ordered: true, depth: 1 }),
        item('b', { ordered: true }),
        item('c', { ordered: true, depth: 1 }),
      ],
      [1, 1, 1],
    ],
    [
      'a bullet at the same depth restarts',
      [item('a', { ordered: true }), item('b'), item('c', { ordered: true })],
      [1, null, 1],
    ],
    [
      'a task bullet restarts too',
      [item('a', { ordered: true }), item('b', { checked: false }), item('c', { ordered: true })],
      [1, null, 1],
    ],
    [
      'an empty paragraph restarts',
      [item('a', { ordered: true }), para(''), item('b', { ordered: true })],
      [1, null, 1],
    ],
    [
      'a spaced item continues',
      [item('a', { ordered: true }), item('b', { ordered: true, spaced: true })],
      [1, 2],
    ],
    [
      'a deep first item',
      [item('a', { ordered: true, depth: 3 }), item('b', { ordered: true, depth: 3 })],
      [1, 2],
    ],
  ])('%s', (_name, list, numbers) => {
    expect(listNumbers(blockList(...list))).toEqual(numbers);
  });
});
