// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { DisplayBlock } from './parseMarkdown';
import { parseMarkdown } from './parseMarkdown';

const text = (value: string) => ({ type: 'text' as const, text: value });

describe('parseMarkdown', () => {
  it.each<[string, string, DisplayBlock[]]>([
    [
      'an image line, without its title',
      '![A cat](/api/attachments.redirect?id=1 "t")',
      [{ type: 'image', alt: 'A cat', src: '/api/attachments.redirect?id=1' }],
    ],
    [
      'a table, separator skipped, cells trimmed and not read for marks',
      '| **h1** | h2 |\n|---|:-:|\n| a | b |\n|c|',
      [{ type: 'table', header: ['**h1**', 'h2'], rows: [['a', 'b'], ['c']] }],
    ],
    [
      'a table without outer bars on the separator',
      '|a|\n-|-\n|1|',
      [{ type: 'table', header: ['a'], rows: [['1']] }],
    ],
    [
      'a heading read inline',
      '## a *b*',
      [
        {
          type: 'heading',
          level: 2,
          children: [text('a '), { type: 'em', children: [text('b')] }],
        },
      ],
    ],
    ['a quote joined by spaces', '> one\n> two', [{ type: 'quote', children: [text('one two')] }]],
    [
      'list items with the number as written and no trailing backslash',
      '07) a\n  - [x] b \\',
      [
        {
          type: 'listItem',
          ordered: true,
          depth: 0,
          checked: null,
          marker: '07',
          children: [text('a')],
        },
        {
          type: 'listItem',
          ordered: false,
          depth: 1,
          checked: true,
          marker: '',
          children: [text('b')],
        },
      ],
    ],
    [
      'paragraph lines trimmed and joined by spaces',
      '  one  \n two',
      [{ type: 'paragraph', children: [text('one two')] }],
    ],
    [
      'a line ending in a backslash keeps a line break',
      'one\\\ntwo',
      [{ type: 'paragraph', children: [text('one\ntwo')] }],
    ],
    ['code, verbatim', '```js\n *a* \n```', [{ type: 'code', lang: 'js', text: ' *a* ' }]],
    [
      'a rule between paragraphs',
      'a\n***\nb',
      [
        { type: 'paragraph', children: [text('a')] },
        { type: 'rule' },
        { type: 'paragraph', children: [text('b')] },
      ],
    ],
    ['blank lines only', '\n \n', []],
  ])('%s', (_name, source, blocks) => {
    expect(parseMarkdown(source)).toEqual(blocks);
  });
});
