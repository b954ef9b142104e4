// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { withText } from './block';
import { parseMarkdown } from './parseMarkdown';
import { parseNoteBlocks } from './parseNoteBlocks';
import { serializeNoteBlocks } from './serializeNoteBlocks';
import { serializeSpans } from './serializeSpans';
import { spansOf } from './spansOf';
import { item, readShapes, rewrite, shapes } from './testing/blockShape';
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
