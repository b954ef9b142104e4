// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { applyInputRule } from './inputRule';
import { blockList } from './testing/blockList';
import type { BlockShape } from './testing/blockShape';
import { code, heading, item, para, quote, raw, rule, shapes } from './testing/blockShape';

describe('applyInputRule', () => {
  it.each<[string, BlockShape, string, BlockShape, number]>([
    ['a task box', para(''), '[] buy', item('buy', { checked: false }), 3],
    ['a ticked box after a bullet', para(''), '- [x] done', item('done', { checked: true }), 6],
    ['a box with a capital X', heading(1, ''), '[X] a', item('a', { checked: true }), 4],
    [
      'a box on a list item keeps its depth and source fields but not its bullet',
      item('', { ordered: true, depth: 2, marker: '-', spaced: true }),
      '[ ] t',
      item('t', { checked: false, depth: 2, spaced: true }),
      4,
    ],
    ['hashes make a heading', para(''), '## Title', heading(2, 'Title'), 3],
    ['hashes change the level of a heading', heading(1, 'x'), '### x', heading(3, 'x'), 4],
    ['a bullet', para(''), '+ a', item('a'), 2],
    ['a number with a full stop', quote(''), '12. a', item('a', { ordered: true }), 4],
    ['a number with a parenthesis', para(''), '1) a', item('a', { ordered: true }), 3],
    ['a quote marker', para(''), '> said', quote('said'), 2],
    ['a fence with a language', para(''), '```ts', code('', 'ts'), 5],
    ['a tilde fence', para(''), '~~~', code(''), 3],
    ['three dashes', para(''), '---', rule, 3],
    ['three underscores', heading(2, ''), '___', rule, 3],
  ])('%s', (_name, block, text, result, consumed) => {
    const [original] = blockList(block);
    if (!original) throw new Error('no block');
    const applied = applyInputRule(original, text);
    expect(applied && shapes([applied.block])[0]).toEqual(result);
    expect(applied?.block.id).toBe(original.id);
    expect(applied?.consumed).toBe(consumed);
  });

  it.each<[string, BlockShape, string]>([
    ['code blocks', code(''), '# x'],
    ['raw blocks', raw('x'), '- x'],
    ['rules', rule, '[ ] x'],
    ['hashes on a list item', item(''), '# x'],
    ['a bullet on a list item', item(''), '- x'],
    ['a quote marker on a quote', quote(''), '> x'],
    ['seven hashes', para(''), '####### x'],
    ['a hash without a space', para(''), '#x'],
    ['a fence with more after it', para(''), '```ts x'],
    ['four dashes', para(''), '----'],
    ['a box without a space after it', para(''), '[ ]x'],
  ])('does nothing for %s', (_name, block, text) => {
    const [original] = blockList(block);
    if (!original) throw new Error('no block');
    expect(applyInputRule(original, text)).toBeNull();
  });
});
