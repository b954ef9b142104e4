// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseNoteBlocks } from './parseNoteBlocks';
import type { BlockShape } from './testing/blockShape';
import {
  code,
  heading,
  item,
  para,
  quote,
  raw,
  readShapes,
  rewrite,
  rule,
} from './testing/blockShape';

describe('parseNoteBlocks', () => {
  it.each<[string, string, BlockShape[], string]>([
    [
      'heading and paragraph, a blank line put between them',
      '# Title\nSome text\nmore',
      [heading(1, 'Title'), para('Some text\nmore')],
      '# Title\n\nSome text\nmore',
    ],
    [
      'bullets, the third after a blank line',
      '- a\n- b\n\n- c',
      [
        item('a', { marker: '-' }),
        item('b', { marker: '-' }),
        item('c', { marker: '-', spaced: true }),
      ],
      '- a\n- b\n\n- c',
    ],
    [
      'numbered items are renumbered',
      '1. one\n1. two\n   1. nested\n3) three',
      [
        item('one', { ordered: true }),
        item('two', { ordered: true }),
        item('nested', { ordered: true, depth: 1 }),
        item('three', { ordered: true }),
      ],
      '1. one\n2. two\n  1. nested\n3. three',
    ],
    [
      'a bullet restarts numbering',
      '1. a\n- b\n2. c',
      [item('a', { ordered: true }), item('b', { marker: '-' }), item('c', { ordered: true })],
      '1. a\n- b\n1. c',
    ],
    [
      'task items',
      '- [X] done\n  + [ ]   deep',
      [
        item('done', { marker: '-', checked: true }),
        item('deep', { marker: '+', checked: false, depth: 1 }),
      ],
      '- [x] done\n  + [ ] deep',
    ],
    ['a tilde fence closed by a shorter run', '~~~~\nx\n~~~', [code('x')], '```\nx\n```'],
    [
      'a fence line with two words',
      '``` js extra\nx',
      [para('``` js extra\nx')],
      '``` js extra\nx',
    ],
    [
      'quote without lazy continuation',
      '> q1\n>\n> q3\nlazy',
      [quote('q1\n\nq3'), para('lazy')],
      '> q1\n>\n> q3\n\nlazy',
    ],
    [
      'indented continuation of an item',
      '- item\n  continued',
      [item('item', { marker: '-' }), para('  continued')],
      '- item\n\n  continued',
    ],
    ['a fence without a closing line', '```js\na\nb', [code('a\nb', 'js')], '```js\na\nb\n```'],
  ])('%s', (_name, source, blocks, written) => {
    expect(readShapes(source)).toEqual(blocks);
    expect(rewrite(source)).toBe(written);
  });

  it.each<[string, string, BlockShape[]]>([
    ['empty text', '', []],
    ['blank lines only', '\n  \n\t\n\u00a0', []],
    ['no space after the hash', '#Title', [para('#Title')]],
    ['seven hashes', '####### x', [para('####### x')]],
    ['a hash and a space', '# ', [heading(1, '')]],
    ['trailing hashes stay', '## a ##  ', [heading(2, 'a ##  ')]],
    ['an indented hash line', ' # x', [para(' # x')]],
    ['a bullet and a space', '- ', [item('', { marker: '-' })]],
    ['an empty box is no task', '- [ ]', [item('[ ]', { marker: '-' })]],
    ['an empty pair of brackets is no task', '- [] x', [item('[] x', { marker: '-' })]],
    ['a lone quote marker', '>', [quote('')]],
    ['nested quote markers', '> > x', [quote('> x')]],
    ['indented quote marker', '   >  x', [quote(' x')]],
    ['four spaces before a fence', '    ```\nx', [para('    ```\nx')]],
    ['a table row without a separator', '| a | b |\ntext', [para('| a | b |\ntext')]],
    ['a header and separator alone', '| a |\n|---|', [raw('| a |\n|---|')]],
    [
      'a table interrupts a paragraph and ends at a non-row',
      'intro\n| a | b |\n| :-- | --: |\n| 1 | 2 |\nafter',
      [para('intro'), raw('| a | b |\n| :-- | --: |\n| 1 | 2 |'), para('after')],
    ],
    ['an image line', '  ![alt](/a.png "title")  ', [raw('  ![alt](/a.png "title")  ')]],
    ['an image with more text is ordinary', '![a](b) text', [para('![a](b) text')]],
    ['breaks of each character', '---\n* * *\n___\n  - - -', [rule, rule, rule, rule]],
    ['a break under a text line ends it', 'text\n---', [para('text'), rule]],
    ['an underline of equals signs is ordinary', 'text\n===', [para('text\n===')]],
    [
      'a hard break on an item',
      '- a  \\\nnext',
      [item('a', { marker: '-', hardBreak: '  \\' }), para('next')],
    ],
    [
      'tabs and odd widths of indent',
      '\t- a\n     - b\n - c',
      [
        item('a', { marker: '-', depth: 1 }),
        item('b', { marker: '-', depth: 2 }),
        item('c', { marker: '-' }),
      ],
    ],
    ['carriage returns', '# a\r\nb\rc', [heading(1, 'a'), para('b\nc')]],
    ['inline HTML and setext text stay verbatim', '<div>\n[ref]: /x', [para('<div>\n[ref]: /x')]],
    [
      'a separated item after a paragraph is not spaced',
      '- a\n\ntext\n\n- b',
      [item('a', { marker: '-' }), para('text'), item('b', { marker: '-' })],
    ],
  ])('%s', (_name, source, blocks) => {
    expect(readShapes(source)).toEqual(blocks);
  });

  it('gives every block a fresh id of the shared counter', () => {
    const first = parseNoteBlocks('a\n\nb');
    const second = parseNoteBlocks('a\n\nb');
    const ids = [...first, ...second].map((block) => block.id);
    expect(ids.every((id) => /^b[1-9]\d*$/.test(id))).toBe(true);
    const numbers = ids.map((id) => Number(id.slice(1)));
    expect(numbers).toEqual([...numbers].sort((a, b) => a - b));
    expect(new Set(ids).size).toBe(4);
  });

  describe('fences', () => {
    it.each<[string, string, BlockShape[]]>([
      ['a longer backtick fence ignores shorter runs', '````\n```\nx\n````', [code('```\nx')]],
      ['a backtick fence closes on a longer run', '```\nx\n`````', [code('x')]],
      ['the other fence character does not close', '```\n~~~\n```', [code('~~~')]],
      ['an info word with a backtick', '```a`b\nx\n```', [code('x', 'a`b')]],
      ['indented closing line with trailing spaces', '~~~\nx\n   ~~~  ', [code('x')]],
      ['lines inside are not read', '```\n# no\n- no\n```', [code('# no\n- no')]],
      ['an empty block', '```\n```', [code('')]],
    ])('%s', (_name, source, blocks) => {
      expect(readShapes(source)).toEqual(blocks);
    });
  });

  it.each<[string, string, string]>([
    ['blank line runs, leading and trailing blank lines', '\n\n# a\n\n\n\nb\n\n', '# a\n\nb'],
    ['items separated by several blank lines', '- a\n\n\n- b', '- a\n\n- b'],
    ['a paragraph directly followed by a list', 'text\n- a', 'text\n\n- a'],
    ['the ) delimiter', '2) a\n7) b', '1. a\n2. b'],
    ['whitespace between marker, box and text', '-\t[x]\t\ttext', '- [x] text'],
    ['whitespace after the hashes', '##\t  x', '## x'],
    ['quote indentation and whitespace after >', '  >   x', '>   x'],
    ['any thematic break', '_ _ _', '---'],
    ['an empty code block', '~~~\n~~~', '```\n\n```'],
    [
      'paragraph, image, table and code lines',
      '  a  \n\n![x](y)\n\n|a|\n|-|\n\n```\n  z  \n```',
      '  a  \n\n![x](y)\n\n|a|\n|-|\n\n```\n  z  \n```',
    ],
  ])('normalises %s', (_name, source, written) => {
    expect(rewrite(source)).toBe(written);
  });
});
