// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { mergeBackward } from './mergeBackward';
import { blockList } from './testing/blockList';
import type { BlockShape } from './testing/blockShape';
import { code, heading, item, para, quote, raw, rule, shapes } from './testing/blockShape';

describe('mergeBackward', () => {
  it.each<[string, BlockShape, BlockShape]>([
    ['a task item becomes plain', item('t', { checked: true }), item('t')],
    ['a nested item moves out', item('t', { depth: 1 }), item('t')],
    ['an outer item becomes a paragraph', item('t', { ordered: true }), para('t')],
    ['a heading becomes a paragraph', heading(1, 'h'), para('h')],
    ['a quote becomes a paragraph', quote('q'), para('q')],
    ['a code block becomes a paragraph', code('c', 'js'), para('c')],
    ['a raw block becomes a paragraph', raw('|a|\n|-|'), para('|a|\n|-|')],
  ])('converts in place: %s', (_name, block, converted) => {
    const blocks = blockList(para('before'), block);
    const result = mergeBackward(blocks, 1);
    expect(result && shapes(result.blocks)).toEqual([para('before'), converted]);
    expect(result?.caret).toEqual({ id: blocks[1]?.id, offset: 0 });
  });

  it('does nothing at the start of the first paragraph', () => {
    expect(mergeBackward(blockList(para('a')), 0)).toBeNull();
  });

  it('removes a rule before the paragraph', () => {
    const blocks = blockList(para('a'), rule, para('b'));
    const result = mergeBackward(blocks, 2);
    expect(result && shapes(result.blocks)).toEqual([para('a'), para('b')]);
    expect(result?.caret).toEqual({ id: blocks[2]?.id, offset: 0 });
  });

  it.each([
    ['code', code('x = 1')],
    ['raw', raw('![i](s)')],
  ])('only moves the caret into a %s block before the paragraph', (_name, previous) => {
    const blocks = blockList(previous, para('b'));
    const result = mergeBackward(blocks, 1);
    expect(result?.blocks).toBe(blocks);
    expect(result?.caret).toEqual({ id: blocks[0]?.id, offset: previous.text.length });
  });

  it('joins the paragraph to the block before it, which keeps its id and fields', () => {
    const blocks = blockList(
      item('ab', { checked: false, marker: '+', hardBreak: '\\' }),
      para('*cd*'),
      para('e'),
    );
    const result = mergeBackward(blocks, 1);
    expect(result && shapes(result.blocks)).toEqual([
      item('ab*cd*', { checked: false, marker: '+', hardBreak: '\\' }),
      para('e'),
    ]);
    expect(result?.blocks[0]?.id).toBe(blocks[0]?.id);
    expect(result?.caret).toEqual({ id: blocks[0]?.id, offset: 2 });
  });

  it('does nothing for a rule', () => {
    expect(mergeBackward(blockList(para('a'), rule), 1)).toBeNull();
  });
});
