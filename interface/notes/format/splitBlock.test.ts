// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { insertedNewline, splitBlock } from './splitBlock';
import { blockList } from './testing/blockList';
import type { BlockShape } from './testing/blockShape';
import { code, heading, item, para, quote, shapes } from './testing/blockShape';

describe('splitBlock', () => {
  it.each<[string, BlockShape, BlockShape]>([
    [
      'an empty task item becomes a plain item',
      item('', { checked: false, depth: 1 }),
      item('', { depth: 1 }),
    ],
    [
      'an empty nested item moves out',
      item('', { depth: 2, marker: '-' }),
      item('', { depth: 1, marker: '-' }),
    ],
    ['an empty outer item becomes a paragraph', item('', { ordered: true }), para('')],
    ['an empty quote becomes a paragraph', quote(''), para('')],
  ])('steps out: %s', (_name, before, after) => {
    const blocks = blockList(para('x'), before);
    const result = splitBlock(blocks, 1, '', '');
    expect(shapes(result.blocks)).toEqual([para('x'), after]);
    expect(result.blocks[1]?.id).toBe(blocks[1]?.id);
    expect(result.caret).toEqual({ id: blocks[1]?.id, offset: 0 });
  });

  it.each<[string, BlockShape, string, string, BlockShape[]]>([
    [
      'a task item continues as an unticked task at its depth, without its bullet',
      item('ab', { checked: true, depth: 1, marker: '-' }),
      'a',
      'b',
      [
        item('a', { checked: true, depth: 1, marker: '-' }),
        item('b', { checked: false, depth: 1 }),
      ],
    ],
    [
      'a numbered item continues numbered',
      item('ab', { ordered: true }),
      'ab',
      '',
      [item('ab', { ordered: true }), item('', { ordered: true })],
    ],
    ['a quote continues as a quote', quote('ab'), 'a', 'b', [quote('a'), quote('b')]],
    [
      'a heading continues as a paragraph',
      heading(2, 'ab'),
      'ab',
      '',
      [heading(2, 'ab'), para('')],
    ],
    ['a paragraph at its start', para('ab'), '', 'ab', [para(''), para('ab')]],
    ['an empty paragraph', para(''), '', '', [para(''), para('')]],
  ])('splits %s', (_name, block, before, after, result) => {
    const blocks = blockList(block);
    const split = splitBlock(blocks, 0, before, after);
    expect(shapes(split.blocks)).toEqual(result);
    expect(split.blocks[0]?.id).toBe(blocks[0]?.id);
    expect(split.caret).toEqual({ id: split.blocks[1]?.id, offset: 0 });
    expect(split.blocks[1]?.id).not.toBe(blocks[0]?.id);
  });

  it('reads pasted lines after the caret into blocks and puts the caret at the end of the last', () => {
    const blocks = blockList(para('start'), para('after'));
    const split = splitBlock(blocks, 0, 'st', 'one\n- two\n```\ncode');
    expect(shapes(split.blocks)).toEqual([
      para('st'),
      para('one'),
      item('two', { marker: '-' }),
      code('code'),
      para('after'),
    ]);
    expect(split.caret).toEqual({ id: split.blocks[3]?.id, offset: 4 });
  });

  it('continues with one block when the pasted lines read as nothing', () => {
    const split = splitBlock(blockList(item('x')), 0, 'x', '\n\n');
    expect(shapes(split.blocks)).toEqual([item('x'), item('\n\n')]);
  });

  it('keeps a hard break on the part before the caret', () => {
    const split = splitBlock(blockList(item('ab', { hardBreak: '\\' })), 0, 'a', 'b');
    expect(shapes(split.blocks)).toEqual([item('a', { hardBreak: '\\' }), item('b')]);
  });

  it('gives a clear error for an index outside the list', () => {
    expect(() => splitBlock([], 0, 'a', 'b')).toThrow(RangeError);
  });
});

describe('insertedNewline', () => {
  it.each<[string, string, string, number | null]>([
    ['a typed line feed', 'abcd', 'ab\ncd', 2],
    ['a paste with several lines', 'ab', 'ax\ny\nzb', 2],
    ['a line feed typed next to another', 'a\nb', 'a\n\nb', 2],
    ['no line feed', 'ab', 'aXb', null],
    ['a shorter text', 'a\nb', 'a', null],
    ['a line feed replacing a longer selection', 'abcd', 'a\nd', null],
    ['a line feed at the end', 'ab', 'ab\n', 2],
  ])('%s', (_name, before, after, position) => {
    expect(insertedNewline(before, after)).toBe(position);
  });
});
