// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { kindOf, settleMarkEdges } from './markEdges';
import { serializeSpans } from './serializeSpans';
import type { Span } from './span';
import { normalizeSpans, textOf } from './span';
import { commonMarkSpans, commonMarkTarget } from './testing/commonMarkSpans';
import { span } from './testing/spanShape';
import { spanList } from './testing/spanLists';

/** The spans as the server's reader gives them back: targets encoded, code line feeds as spaces. */
function asServerReads(spans: readonly Span[]): readonly Span[] {
  return normalizeSpans(
    spans.map((s) => ({
      text: s.marks.includes('code') ? s.text.replace(/\n/g, ' ') : s.text,
      marks: s.marks,
      href: s.href === null ? null : commonMarkTarget(s.href),
    })),
  );
}

/**
 * Whether two or more marks open (or close) together right against a word character, other than
 * strong with emphasis around a letter ("x***a***y"): no CommonMark text holds that, since every
 * run then faces another run's punctuation with a letter on its outer side.
 */
function runsMeetInsideAWord(spans: readonly Span[]): boolean {
  const cells = spans.flatMap((s) => Array.from(s.text, (char) => ({ char, s })));
  return cells.some((cell, k) => {
    const outer = cells[k - 1];
    const next = cells[k + 1];
    const opening =
      outer !== undefined && outer.s.href === cell.s.href && meet(outer, cell, 'last', 'first');
    const closing =
      next !== undefined && next.s.href === cell.s.href && meet(next, cell, 'first', 'last');
    return opening || closing;
  });
}

/**
 * Whether emphasis or strong closes right where the other opens, with a word character on one
 * side and anything else (a code span's backtick included) on the other: the two asterisk runs
 * are written as one, which then only closes or only opens ("a*a***`b`**"), so no CommonMark text
 * holds that either.
 */
function asteriskRunsJoin(spans: readonly Span[]): boolean {
  const stars = (s: Span) => s.marks.filter((m) => m === 'strong' || m === 'em');
  const cells = spans.flatMap((s) => Array.from(s.text, (char) => ({ char, s })));
  return cells.some((cell, k) => {
    const before = cells[k - 1];
    if (before === undefined || before.s.href !== cell.s.href) return false;
    const closing = stars(before.s).filter((m) => !cell.s.marks.includes(m));
    const opening = stars(cell.s).filter((m) => !before.s.marks.includes(m));
    if (closing.length === 0 || opening.length === 0) return false;
    const code = (s: Span) => s.marks.includes('code');
    const wordBefore =
      (code(before.s) === code(cell.s) || !code(before.s)) &&
      kindOf(before.char, 'last') === 'word';
    const wordAfter =
      (code(before.s) === code(cell.s) || !code(cell.s)) && kindOf(cell.char, 'first') === 'word';
    return wordBefore !== wordAfter;
  });
}

function meet(
  outer: { char: string; s: Span },
  cell: { char: string; s: Span },
  outerSide: 'first' | 'last',
  innerSide: 'first' | 'last',
): boolean {
  if (outer.s.marks.includes('code') || kindOf(outer.char, outerSide) !== 'word') return false;
  if (outer.s.marks.some((m) => !cell.s.marks.includes(m))) return false;
  const changed = cell.s.marks.filter((m) => !outer.s.marks.includes(m));
  if (changed.length < 2) return false;
  const strongEm = changed.length === 2 && changed.includes('strong') && changed.includes('em');
  return !strongEm || kindOf(cell.char, innerSide) !== 'word';
}

describe('serializeSpans for a CommonMark reader', () => {
  it.each<[string, Span[], string, Span[]]>([
    [
      'strong ending in a space before a word',
      [span('Now ', ['strong']), span('see')],
      '**Now** see',
      [span('Now', ['strong']), span(' see')],
    ],
    [
      'emphasis and strike starting with a space',
      [span('a'), span(' b', ['em']), span(' c', ['strike'])],
      'a _b_ ~~c~~',
      [span('a '), span('b', ['em']), span(' '), span('c', ['strike'])],
    ],
    [
      'a mark on whitespace only',
      [span('a'), span('  ', ['strong']), span('b')],
      'a  b',
      [span('a  b')],
    ],
    [
      'a space between two runs of a mark',
      [span('bold', ['strong', 'strike']), span(' '), span('then', ['strong'])],
      '**~~bold~~ then**',
      [span('bold', ['strong', 'strike']), span(' then', ['strong'])],
    ],
    [
      'whitespace at an inner mark inside an outer one',
      [span('a', ['strong']), span(' b', ['strong', 'em'])],
      '**a _b_**',
      [span('a ', ['strong']), span('b', ['strong', 'em'])],
    ],
    [
      'strong around code',
      [span('x', ['strong', 'code'])],
      '**`x`**',
      [span('x', ['strong', 'code'])],
    ],
    [
      'code keeps its spaces inside strong',
      [span(' x ', ['strong', 'code'])],
      '**`  x  `**',
      [span(' x ', ['strong', 'code'])],
    ],
    [
      'code of spaces only',
      [span('a'), span(' ', ['code'])],
      'a` `',
      [span('a'), span(' ', ['code'])],
    ],
    [
      'runs sharing a mark are one stretch',
      [span('a', ['strong']), span('b', ['strong', 'em']), span('c', ['strong'])],
      '**a*b*c**',
      [span('a', ['strong']), span('b', ['strong', 'em']), span('c', ['strong'])],
    ],
    [
      'emphasis inside a word',
      [span('x'), span('y', ['em']), span('z')],
      'x*y*z',
      [span('x'), span('y', ['em']), span('z')],
    ],
    [
      'emphasis before a non-ASCII letter',
      [span('a', ['em']), span('é')],
      '*a*é',
      [span('a', ['em']), span('é')],
    ],
    [
      'strong starting with punctuation after a word',
      [span('x'), span('.a', ['strong'])],
      'x.**a**',
      [span('x.'), span('a', ['strong'])],
    ],
    [
      'strong ending with punctuation before a word',
      [span('(a)', ['strong']), span('b')],
      '**(a**)b',
      [span('(a', ['strong']), span(')b')],
    ],
    [
      'punctuation against a space keeps its mark',
      [span('say '), span('"hi"', ['strong']), span(' now')],
      'say **"hi"** now',
      [span('say '), span('"hi"', ['strong']), span(' now')],
    ],
    [
      'strong ending in an asterisk',
      [span('a*', ['strong'])],
      '**a\\***',
      [span('a*', ['strong'])],
    ],
    [
      'an asterisk in the text after emphasis',
      [span('a', ['em']), span('*b')],
      '_a_\\*b',
      [span('a', ['em']), span('*b')],
    ],
    [
      'emphasis ending in punctuation before a letter',
      [span('a*_', ['em']), span('b')],
      '_a\\*_\\_b',
      [span('a*', ['em']), span('_b')],
    ],
    [
      'an underscore in the text after emphasis',
      [span('a*', ['em']), span('_b')],
      '_a\\*_\\_b',
      [span('a*', ['em']), span('_b')],
    ],
    ['a text of delimiters', [span('**Now **see')], '\\*\\*Now \\*\\*see', [span('**Now **see')]],
    [
      'strong ending in a backslash',
      [span('a\\', ['strong'])],
      '**a\\\\**',
      [span('a\\', ['strong'])],
    ],
    [
      'a backslash before strong',
      [span('a\\'), span('b', ['strong'])],
      'a\\\\**b**',
      [span('a\\'), span('b', ['strong'])],
    ],
    [
      'a backtick after code',
      [span('a', ['code']), span('`')],
      '`a`\\`',
      [span('a', ['code']), span('`')],
    ],
    [
      'a link inside strong, against words',
      [span('x'), span('b', ['strong'], 'u'), span('y')],
      'x[**b**](u)y',
      [span('x'), span('b', ['strong'], 'u'), span('y')],
    ],
    [
      'a link with a space at its end',
      [span('see ', [], 'u'), span('it')],
      '[see ](u)it',
      [span('see ', [], 'u'), span('it')],
    ],
    ['text that reads as an autolink', [span('<http://>a')], '\\<http://>a', [span('<http://>a')]],
    ['a comparison', [span('a < b, b <')], 'a < b, b \\<', [span('a < b, b <')]],
  ])('%s', (_name, spans, written, read) => {
    expect(serializeSpans(spans)).toBe(written);
    expect(settleMarkEdges(spans)).toEqual(read);
    expect(commonMarkSpans(written)).toEqual(read);
  });

  describe('properties', () => {
    // Bounded in time as well as in runs, so a loaded machine shortens the search, not the suite.
    const budget = { numRuns: 3000, interruptAfterTimeLimit: 4000 };
    const timeout = 20_000;

    it(
      'settles only whitespace and punctuation, and never code',
      () => {
        fc.assert(
          fc.property(spanList, (spans) => {
            const settled = settleMarkEdges(spans);
            expect(textOf(settled)).toBe(textOf(spans));
            const before = Array.from(spans.flatMap((s) => Array.from(s.text, () => s)));
            const after = Array.from(
              settled.flatMap((s) => Array.from(s.text, (char) => ({ char, s }))),
            );
            after.forEach(({ char, s }, k) => {
              const was = before[k] as Span;
              expect(s.href).toBe(was.href);
              const lost = was.marks.filter((m) => !s.marks.includes(m));
              const gained = s.marks.filter((m) => !was.marks.includes(m));
              if (lost.length > 0) {
                expect(lost).not.toContain('code');
                expect(char).toMatch(/^[\s\p{P}\p{S}]$/u);
              }
              // Only whitespace between two runs of a mark takes it.
              if (gained.length > 0) {
                expect(gained).not.toContain('code');
                expect(char).toMatch(/^\s$/u);
              }
            });
          }),
          budget,
        );
      },
      timeout,
    );

    it(
      'writes what the server reads as the settled spans',
      () => {
        fc.assert(
          fc.property(spanList, (spans) => {
            const settled = settleMarkEdges(spans);
            fc.pre(!runsMeetInsideAWord(settled) && !asteriskRunsJoin(settled));
            const written = serializeSpans(spans);
            expect(commonMarkSpans(written)).toEqual(asServerReads(settled));
          }),
          budget,
        );
      },
      timeout,
    );
  });
});
