// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { withText } from './block';
import { parseMarkdown } from './parseMarkdown';
import { parseNoteBlocks } from './parseNoteBlocks';
import { serializeNoteBlocks } from './serializeNoteBlocks';
import { serializeSpans } from './serializeSpans';
import { spansOf } from './spansOf';
import {
  code,
  heading,
  item,
  para,
  quote,
  raw,
  readShapes,
  rewrite,
  shapes,
} from './testing/blockShape';
import { span } from './testing/spanShape';

// The Outline server stores a rich-text tree and sends back its own Markdown for it. These are
// the rewrites measured on a running server, as pairs of what was sent and what came back.

describe('a note the server sent back rewritten', () => {
  it.each([
    ['a final line feed', '# a\n\nb\n', '# a\n\nb'],
    ['a list right under a heading', '# h\n- a', '# h\n\n- a'],
    ['runs of blank lines', 'a\n\n\n\nb\n\n\n- c\n\n\n- d', 'a\n\nb\n\n- c\n\n- d'],
    ['CRLF line ends', '> q\r\n\r\ntext', '> q\n\ntext'],
    ['a capital X in a task box', '- [X] done\n- [ ] task', '- [x] done\n- [ ] task'],
    ['the ) delimiter', '1) a\n2) b', '1. a\n2. b'],
    ['a tilde fence', '~~~js\nx\n~~~', '```js\nx\n```'],
  ])(
    'reads as the same blocks after %s, which we already write as the server does',
    (_name, sent, returned) => {
      expect(readShapes(returned)).toEqual(readShapes(sent));
      expect(rewrite(sent)).toBe(returned);
      expect(rewrite(returned)).toBe(returned);
    },
  );

  it('shows a table the same after its cells were padded', () => {
    const sent = '|a|bb|\n|-|-|\n|ccc|d|';
    const returned = '| a   | bb |\n| --- | -- |\n| ccc | d  |';
    expect(readShapes(returned)).toEqual([{ type: 'raw', text: returned }]);
    expect(parseMarkdown(returned)).toEqual(parseMarkdown(sent));
  });

  it('changes a plain bullet to an asterisk, after which the text stays as the server has it', () => {
    const returned = '* plain\n- [ ] task';
    expect(readShapes(returned)).toEqual([
      item('plain', { marker: '*' }),
      item('task', { marker: '-', checked: false }),
    ]);
    expect(readShapes('- plain\n- [ ] task')).toEqual([
      item('plain', { marker: '-' }),
      item('task', { marker: '-', checked: false }),
    ]);
    expect(rewrite(returned)).toBe(returned);
  });

  it('turns a task without text into a plain item showing its box, a task again once it has text', () => {
    const sent = serializeNoteBlocks([
      { id: 'b0', type: 'list', text: '', ordered: false, depth: 0, checked: false },
    ]);
    expect(sent).toBe('* [ ] ');
    const returned = '* [ ]';
    const [shown] = parseNoteBlocks(returned);
    expect(shapes(shown ? [shown] : [])).toEqual([item('[ ]', { marker: '*' })]);
    if (!shown) return;
    expect(readShapes(serializeNoteBlocks([withText(shown, '[ ] buy milk')]))).toEqual([
      item('buy milk', { marker: '*', checked: false }),
    ]);
  });

  it.each([
    [
      'trailing spaces of a task',
      '- [ ] x ',
      '- [ ] x',
      [item('x ', { marker: '-', checked: false })],
      [item('x', { marker: '-', checked: false })],
    ],
    [
      'the indent of a first item',
      '  - [x] t',
      '- [x] t',
      [item('t', { marker: '-', checked: true, depth: 1 })],
      [item('t', { marker: '-', checked: true })],
    ],
  ])('drops %s, which only changes what cannot be seen', (_name, sent, returned, before, after) => {
    expect(readShapes(sent)).toEqual(before);
    expect(readShapes(returned)).toEqual(after);
  });

  it('keeps text written with marks: an escaped backslash and a line break', () => {
    const spans = [span('C:\\path'), span('line\nnext', ['em'])];
    const written = serializeSpans(spans);
    expect(written).toBe('C:\\\\path_line\\nnext_');
    // The server escapes literal backslashes and keeps backslash-n as a hard line break, so
    // this text comes back as it was sent.
    expect(spansOf(written)).toEqual(spans);
  });

  it('shows a two-space hard break the server made explicit as a line break', () => {
    expect(parseMarkdown('line1\\nline2')).toEqual([
      { type: 'paragraph', children: [{ type: 'text', text: 'line1\nline2' }] },
    ]);
  });
});

// Measured on Outline 1.9.2: what the server sends back, and that the note format then leaves
// that text as it is, so saving a note the server rewrote does not keep changing it.
describe('a note the server sent back rewritten, as measured on Outline 1.9.2', () => {
  it.each([
    [
      'a line break inside a paragraph',
      '# Title\nSome text\nmore',
      '# Title\n\nSome text more',
      [heading(1, 'Title'), para('Some text more')],
    ],
    ['a line break inside a quotation', '> quote\n> more', '> quote more', [quote('quote more')]],
    [
      'a blank line between tasks',
      '- [ ] one\n\n- [ ] two',
      '- [ ] one\n- [ ] two',
      [item('one', { marker: '-', checked: false }), item('two', { marker: '-', checked: false })],
    ],
    [
      'a task with a star',
      '* [ ] star task',
      '- [ ] star task',
      [item('star task', { marker: '-', checked: false })],
    ],
    [
      'a plus bullet after a task',
      '- [ ] t\n+ plus bullet',
      '- [ ] t\n\n* plus bullet',
      [
        item('t', { marker: '-', checked: false }),
        item('plus bullet', { marker: '*', spaced: true }),
      ],
    ],
    ['underscores for emphasis', '_it_ and __b2__', '*it* and __b2__', [para('*it* and __b2__')]],
    ['closing hashes', '## Heading ##', '## Heading', [heading(2, 'Heading')]],
    ['an entity', '&copy; 2024', '\u00a9 2024', [para('\u00a9 2024')]],
    [
      'a notice',
      ':::info\nnotice\n:::',
      ':::info\nnotice\n\n:::',
      [para(':::info\nnotice'), para(':::')],
    ],
    [
      'setext headings',
      'Setext\n======\n\nSub\n---',
      '# Setext\n\n## Sub',
      [heading(1, 'Setext'), heading(2, 'Sub')],
    ],
    ['indented code', '    indented code', '```\nindented code\n```', [code('indented code')]],
    [
      'an indented task',
      '  - [ ] indented task',
      '- [ ] indented task',
      [item('indented task', { marker: '-', checked: false })],
    ],
    [
      'a line after a task',
      '- [ ] task\nsome prose',
      '- [ ] task some prose',
      [item('task some prose', { marker: '-', checked: false })],
    ],
    [
      'an image after a block',
      'text\n\n![a](b.png)',
      'text\n\n ![a](b.png)',
      [para('text'), raw(' ![a](b.png)')],
    ],
  ])(
    'reads %s as the server returns it and writes it back unchanged',
    (_name, _sent, returned, blocks) => {
      expect(readShapes(returned)).toEqual(blocks);
      expect(rewrite(returned)).toBe(returned);
    },
  );

  it.each([
    ['a plain item after a task', [true, null], '* [ ] t\n+ x'],
    ['a task after a plain item', [null, false], '* x\n- [ ] t'],
    ['a plain item after a plain item with the task bullet', [null, null], '* x\n* x'],
  ] as const)(
    'starts a list of its own for %s made in the editor, which the server keeps apart',
    (_name, kinds, written) => {
      // The server turns a plain item of a task list into a task, and drops a plain list that ends
      // in a task; two lists with different bullets stay two lists (measured: "+ plus bullet").
      const blocks = kinds.map((checked, i) => ({
        id: `b${i}`,
        type: 'list' as const,
        text: checked === null ? 'x' : 't',
        ordered: false,
        depth: 0,
        checked: checked === true ? false : checked,
      }));
      expect(serializeNoteBlocks(blocks)).toBe(written);
      expect(readShapes(written).map((b) => b.type === 'list' && b.checked)).toEqual(
        blocks.map((b) => b.checked),
      );
    },
  );

  it('keeps the bullet an item was read with, so a note read from text is written back as it was', () => {
    expect(rewrite('- x\n- [ ] t')).toBe('- x\n- [ ] t');
  });
});
