// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { readInline } from './inlineReader';
import { settleMarkEdges } from './markEdges';
import { parseInline } from './parseInline';
import { serializeSpans, writeSpans } from './serializeSpans';
import type { Span } from './span';
import { spansOfElements } from './span';
import { spansOf } from './spansOf';
import { span } from './testing/spanShape';
import { spanList } from './testing/spanLists';

const grammarReading = (markdown: string) => spansOfElements(parseInline(markdown));
const strictReading = (markdown: string) => spansOfElements(readInline(markdown, true));

/**
 * Our readers take what was written as the spans settled for a CommonMark reader, or `spansOf`
 * leaves it to be edited as raw Markdown: where asterisk runs nest (strong and emphasis inside a
 * word, "*a**b**c*a"), only a CommonMark reader splits them.
 */
function expectReadAsSettled(written: string, spans: readonly Span[]): void {
  const readings = [grammarReading(written), strictReading(written)];
  if (spansOf(written) !== null || !/\*\*/.test(written))
    expect(readings).toContainEqual(settleMarkEdges(spans));
}

describe('spansOf and serializeSpans', () => {
  it.each<[string, Span[], string]>([
    ['**b** and *i*', [span('b', ['strong']), span(' and '), span('i', ['em'])], '**b** and _i_'],
    ['__u__', [span('u', ['strong'])], '**u**'],
    ['[lbl](/docs/a "t")', [span('lbl', [], '/docs/a')], '[lbl](/docs/a)'],
    [
      '<https://a.b/c>',
      [span('https://a.b/c', [], 'https://a.b/c')],
      '[https://a.b/c](https://a.b/c)',
    ],
    ['snake_case_name', [span('snake_case_name')], 'snake_case_name'],
    // Underscores open no emphasis inside a word for a CommonMark reader: asterisks do.
    ['x_y_', [span('x'), span('y', ['em'])], 'x*y*'],
    ['*a*b', [span('a', ['em']), span('b')], '*a*b'],
    ['2*3', [span('2*3')], '2*3'],
    ['a \\*b\\* c', [span('a *b* c')], 'a \\*b\\* c'],
    ['C:\\path', [span('C:path')], 'C:path'],
    ['one\ntwo', [span('one\ntwo')], 'one\\ntwo'],
    ['`a\nb`', [span('a\nb', ['code'])], '`a\nb`'],
    ['**~~_`x`_~~**', [span('x', ['strong', 'strike', 'em', 'code'])], '**~~_`x`_~~**'],
    ['*__x__*', [span('x', ['strong', 'em'])], '**_x_**'],
  ])('accepts %j', (markdown, spans, written) => {
    expect(spansOf(markdown)).toEqual(spans);
    expect(serializeSpans(spans)).toBe(written);
  });

  it.each([
    ['an inline image', 'see ![x](y.png)'],
    ['something that could be an image', 'wow![x]'],
    ['a longer backtick run', '``a`b``'],
    ['a padded code span', '` a `'],
    ['a delimiter split by an escape', '**a\\**'],
    ['emphasis over a code span holding its delimiter', '_`a_b`_'],
    ['a target in angle brackets', '[a](<b c>)'],
    ['an escaped target', '[a](b\\))'],
  ])('refuses %s', (_name, markdown) => {
    expect(spansOf(markdown)).toBeNull();
  });

  it('leaves emphasis closing where strong opens before code to raw Markdown, never misread', () => {
    // A CommonMark reader joins the two asterisk runs into one that only closes; no text of its
    // holds these spans, and the grammar does not pretend to.
    const spans = [
      span('a', ['strike']),
      span('a', ['strike', 'em']),
      span('a', ['strong', 'strike', 'code']),
    ];
    expect(serializeSpans(spans)).toBe('~~a*a***`a`**~~');
    expect(spansOf(serializeSpans(spans))).toBeNull();
  });

  it('normalises the spans it is given before writing', () => {
    expect(serializeSpans([span('a'), span(''), span('b')])).toBe('ab');
  });

  describe('at the limits of the plain delimiters', () => {
    it.each<[string, Span[], string]>([
      ['emphasis before a letter takes asterisks', [span('a', ['em']), span('b')], '*a*b'],
      [
        'emphasis over an underscore takes asterisks',
        [span('snake_case', ['em'])],
        '*snake\\_case*',
      ],
      [
        'marks inside code are written outside it',
        [span('a', ['code']), span('b', ['code', 'strong'])],
        '`a`**`b`**',
      ],
    ])('%s and reads back', (_name, spans, written) => {
      expect(serializeSpans(spans)).toBe(written);
      expect(grammarReading(written)).toEqual(spans);
    });

    it.each<[string, Span[], string]>([
      ['inline code holding a backtick', [span('a`b', ['code'])], '``a`b``'],
      ['inline code starting with a backtick', [span('`a', ['code'])], '`` `a ``'],
      ['a label with a closing bracket', [span('a]b', [], 'u')], '[a\\]b](u)'],
      ['a target with a space', [span('a', [], 'b c')], '[a](<b c>)'],
      // A CommonMark reader turns line feeds into spaces before it strips the padding.
      [
        'inline code of a line feed and a no-break space',
        [span('\n\u00a0 ', ['code'])],
        '` \n\u00a0  `',
      ],
      ['a target with parentheses', [span('a', [], 'x(1)')], '[a](<x(1)>)'],
      ['strike ending in a tilde', [span('a~', ['strike'])], '~~a\\~~~'],
      // Two underscores are underline to the server, so strong keeps its asterisks.
      ['strong ending in an asterisk', [span('a*', ['strong'])], '**a\\***'],
    ])('%s: written for a CommonMark reader and refused', (_name, spans, written) => {
      expect(serializeSpans(spans)).toBe(written);
      expect(strictReading(written)).toEqual(spans);
      expect(spansOf(written)).toBeNull();
    });
  });

  describe('properties', () => {
    it('gives back the settled spans whenever spansOf accepts what was written', () => {
      fc.assert(
        fc.property(spanList, (spans) => {
          const accepted = spansOf(serializeSpans(spans));
          if (accepted !== null) expect(accepted).toEqual(settleMarkEdges(spans));
        }),
        { numRuns: 5000 },
      );
    }, 30_000);

    it('writes a form that either the grammar or a CommonMark reader reads as the spans', () => {
      fc.assert(
        fc.property(spanList, (spans) => {
          expectReadAsSettled(serializeSpans(spans), spans);
        }),
        { numRuns: 5000 },
      );
    }, 30_000);

    it('accepts the text it was given back from the spans it read', () => {
      const markdown = fc
        .array(
          fc.constantFrom(
            'a',
            ' ',
            '*',
            '**',
            '_',
            '__',
            '~~',
            '`',
            '\\',
            '[x](y)',
            '<http://h>',
            '\n',
            'b',
          ),
          { maxLength: 8 },
        )
        .map((parts) => parts.join(''));
      fc.assert(
        fc.property(markdown, (source) => {
          const spans = spansOf(source);
          if (spans !== null) expectReadAsSettled(serializeSpans(spans), spans);
        }),
        { numRuns: 5000 },
      );
    }, 30_000);

    it('writes line feeds outside code as backslash and n', () => {
      fc.assert(
        fc.property(spanList, (spans) => {
          const lines = spans
            .filter((s) => !s.marks.includes('code'))
            .some((s) => s.text.includes('\n'));
          const codeLines = spans.some((s) => s.marks.includes('code') && s.text.includes('\n'));
          if (lines && !codeLines) expect(serializeSpans(spans)).not.toContain('\n');
        }),
        { numRuns: 2000 },
      );
    });
  });

  it('uses the plain and escaped forms as given elsewhere', () => {
    const spans = [span('a*b', ['strong']), span(' ['), span('x', [], '/u')];
    // Among marks the plain form escapes delimiter characters too: "**a*.**" is not strong.
    expect(writeSpans(spans, 'plain')).toBe('**a\\*b** [[x](/u)');
    expect(writeSpans([span('2*3 snake_case')], 'plain')).toBe('2*3 snake_case');
    expect(writeSpans(spans, 'escaped')).toBe('**a\\*b** \\[[x](/u)');
  });
});
