// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { BlockKind } from './blockKind';
import { isKindActive, setBlockKind } from './blockKind';
import { toggleChecked } from './toggleChecked';
import { blockList } from './testing/blockList';
import type { BlockShape } from './testing/blockShape';
import { code, heading, item, para, quote, shapes } from './testing/blockShape';

const H1: BlockKind = { type: 'heading', level: 1 };
const BULLET: BlockKind = { type: 'list', ordered: false, checked: null };
const ORDERED: BlockKind = { type: 'list', ordered: true, checked: null };
const TASK: BlockKind = { type: 'list', ordered: false, checked: false };

describe('setBlockKind', () => {
  it.each<[string, BlockShape, BlockKind, BlockShape]>([
    ['a paragraph to a heading', para('t'), H1, heading(1, 't')],
    ['a heading to another level', heading(1, 't'), { type: 'heading', level: 2 }, heading(2, 't')],
    ['the same heading back to a paragraph', heading(1, 't'), H1, para('t')],
    ['a paragraph to a task item', para('t'), TASK, item('t', { checked: false })],
    [
      'a ticked task to a numbered item',
      item('t', { checked: true, depth: 2 }),
      ORDERED,
      item('t', { ordered: true, depth: 2 }),
    ],
    [
      'a ticked numbered task to a bullet task keeps the tick',
      item('t', { ordered: true, checked: true }),
      TASK,
      item('t', { checked: true }),
    ],
    [
      'a bullet item to numbered, dropping what came from the source',
      item('t', { marker: '-', hardBreak: '\\', spaced: true, depth: 1 }),
      ORDERED,
      item('t', { ordered: true, depth: 1 }),
    ],
    ['a bullet item back to a paragraph', item('t', { marker: '+' }), BULLET, para('t')],
    ['a code block back to a paragraph', code('c', 'js'), { type: 'code' }, para('c')],
    ['a quote to code', quote('q'), { type: 'code' }, code('q')],
    ['a heading to a quote', heading(3, 'q'), { type: 'quote' }, quote('q')],
    ['a multi-line paragraph to a heading, unchecked', para('a\nb'), H1, heading(1, 'a\nb')],
  ])('turns %s', (_name, block, kind, result) => {
    const blocks = blockList(block);
    const edit = setBlockKind(blocks, 0, kind);
    expect(shapes(edit.blocks)).toEqual([result]);
    expect(edit.caret).toEqual({ id: blocks[0]?.id, offset: block.text.length });
  });

  it('gives back the same list when the block stays as it was', () => {
    const blocks = blockList(para('t'));
    expect(setBlockKind(blocks, 0, { type: 'paragraph' }).blocks).toBe(blocks);
  });
});

describe('isKindActive', () => {
  it.each<[string, BlockShape | null, BlockKind, boolean]>([
    ['no block', null, H1, false],
    ['a heading of that level', heading(1, ''), H1, true],
    ['a heading of another level', heading(2, ''), H1, false],
    ['a bullet item for the bullet kind', item('', { marker: '*' }), BULLET, true],
    ['a bullet task for the bullet kind', item('', { checked: true }), BULLET, false],
    ['a ticked task for the task kind', item('', { checked: true }), TASK, true],
    ['a numbered item for the bullet kind', item('', { ordered: true }), BULLET, false],
    ['a code block with a language', code('', 'js'), { type: 'code' }, true],
    ['a paragraph for the quote kind', para(''), { type: 'quote' }, false],
  ])('%s', (_name, block, kind, active) => {
    expect(isKindActive(block ? (blockList(block)[0] ?? null) : null, kind)).toBe(active);
  });
});

describe('toggleChecked', () => {
  it('ticks and unticks a task item', () => {
    const blocks = blockList(item('t', { checked: false }));
    const ticked = toggleChecked(blocks, 0);
    expect(shapes(ticked)).toEqual([item('t', { checked: true })]);
    expect(shapes(toggleChecked(ticked, 0))).toEqual(shapes(blocks));
    expect(ticked[0]?.id).toBe(blocks[0]?.id);
  });

  it.each([item('t'), para('t')])('leaves the same list for %j', (block) => {
    const blocks = blockList(block);
    expect(toggleChecked(blocks, 0)).toBe(blocks);
  });
});
