// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { applyInlineRule } from './inlineRule';
import type { Span } from './span';
import { span } from './testing/spanShape';

describe('applyInlineRule', () => {
  it.each<[string, Span[], number, Span[], number]>([
    ['strong', [span('a **b**')], 7, [span('a '), span('b', ['strong'])], 3],
    ['strike', [span('~~s~~ x')], 5, [span('s', ['strike']), span(' x')], 1],
    ['code', [span('run `ls`')], 8, [span('run '), span('ls', ['code'])], 6],
    ['emphasis with an asterisk', [span('x *i*')], 5, [span('x '), span('i', ['em'])], 3],
    ['emphasis with an underscore', [span('x _i_')], 5, [span('x '), span('i', ['em'])], 3],
    [
      'over text that already has another mark',
      [span('*'), span('b', ['strong']), span('*')],
      3,
      [span('b', ['strong', 'em'])],
      1,
    ],
  ])('turns a closing delimiter into %s', (_name, spans, caret, result, newCaret) => {
    expect(applyInlineRule(spans, caret)).toEqual({ spans: result, caret: newCaret });
  });

  it.each<[string, Span[], number]>([
    ['a delimiter typed inside inline code', [span('*a'), span('*', ['code'])], 3],
    ['content with a leading space', [span('x * i*')], 6],
    ['content with a trailing space', [span('x *i *')], 6],
    ['an underscore inside a word', [span('snake_case_')], 11],
    ['a lone asterisk right after another', [span('a **b*')], 6],
    ['no opening delimiter', [span('ab*')], 3],
    ['a delimiter too close to the start', [span('*a')], 2],
    ['content that already has the mark', [span('*'), span('b', ['em']), span('*')], 3],
    ['a caret away from the delimiter', [span('*a* b')], 5],
  ])('does not fire for %s', (_name, spans, caret) => {
    expect(applyInlineRule(spans, caret)).toBeNull();
  });
});
