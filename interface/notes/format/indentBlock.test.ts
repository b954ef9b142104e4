// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { indentBlock } from './indentBlock';
import { blockList } from './testing/blockList';
import type { BlockShape } from './testing/blockShape';
import { item, para, shapes } from './testing/blockShape';

describe('indentBlock', () => {
  it.each<[string, BlockShape[], number, number, BlockShape | null]>([
    ['indents under a list item', [item('a'), item('b')], 1, 1, item('b', { depth: 1 })],
    [
      'indents at most one level deeper than the item before',
      [item('a'), item('b', { depth: 1 })],
      1,
      1,
      null,
    ],
    ['does not indent the first item of a note', [item('a')], 0, 1, null],
    ['does not indent an item after a paragraph', [para('p'), item('a')], 1, 1, null],
    ['outdents a nested item', [item('a'), item('b', { depth: 1 })], 1, -1, item('b')],
    [
      'outdents an outer item into a paragraph',
      [para('p'), item('b', { checked: true })],
      1,
      -1,
      para('b'),
    ],
    [
      'limits a deep item to one level under the item before',
      [item('a'), item('b', { depth: 3 })],
      1,
      -1,
      item('b', { depth: 1 }),
    ],
    ['ignores a paragraph', [item('a'), para('p')], 1, 1, null],
  ])('%s', (_name, list, index, delta, changed) => {
    const blocks = blockList(...list);
    const result = indentBlock(blocks, index, delta);
    if (changed === null) {
      expect(result).toBeNull();
      return;
    }
    expect(result && shapes(result.blocks)[index]).toEqual(changed);
    expect(result?.blocks[index]?.id).toBe(blocks[index]?.id);
    expect(result?.caret).toEqual({ id: blocks[index]?.id, offset: changed.text.length });
  });
});
