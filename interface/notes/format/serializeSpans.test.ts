// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { readInline } from './inlineReader';
import { parseInline } from './parseInline';
import { serializeSpans, writeSpans } from './serializeSpans';
import type { Mark, Span } from './span';
import { MARK_ORDER, normalizeSpans, spansOfElements } from './span';
import { spansOf } from './spansOf';
import { span } from './testing/spanShape';

const grammarReading = (markdown: string) => spansOfElements(parseInline(markdown));
const strictReading = (markdown: string) => spansOfElements(readInline(markdown, true));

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
    ['x_y_', [span('x'), span('y', ['em'])], 'x_y_'],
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
    ['emphasis closed before a letter', '*a*b'],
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
      ['strong ending in an asterisk takes underscores', [span('a*', ['strong'])], '__a\\*__'],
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
      ['a target with parentheses', [span('a', [], 'x(1)')], '[a](<x(1)>)'],
      ['strike ending in a tilde', [span('a~', ['strike'])], '~~a\\~~~'],
      [
        'emphasis over both delimiters before a letter',
        [span('a*_', ['em']), span('b')],
        '*a\\*\\_*b',
      ],
    ])('%s: written for a CommonMark reader and refused', (_name, spans, written) => {
      expect(serializeSpans(spans)).toBe(written);
      expect(strictReading(written)).toEqual(spans);
      expect(spansOf(written)).toBeNull();
    });
  });

  describe('properties', () => {
    const mark = fc.constantFrom<Mark>(...MARK_ORDER);
    const text = fc
      .array(
        fc.constantFrom(
          'a',
          'Z',
          '0',
          ' ',
          '\n',
          '*',
          '_',
          '~',
          '`',
          '\\',
          '[',
          ']',
          '!',
          '<',
          '(',
          ')',
          'http://',
          '>',
          'n',
          'é',
        ),
        { minLength: 1, maxLength: 5 },
      )
      .map((chars) => chars.join(''));
    const href = fc.constantFrom(
      null,
      null,
      '/doc',
      'https://a.b',
      'x y',
      'x(1)',
      'a\\b',
      '<t>',
      '',
    );
    const spanList = fc
      .array(fc.record({ text, marks: fc.uniqueArray(mark, { maxLength: 3 }), href }), {
        maxLength: 6,
      })
      .map((list) => normalizeSpans(list.map((s) => span(s.text, s.marks, s.href))));

    it('gives back the spans whenever spansOf accepts what was written', () => {
      fc.assert(
        fc.property(spanList, (spans) => {
          const accepted = spansOf(serializeSpans(spans));
          if (accepted !== null) expect(accepted).toEqual(spans);
        }),
        { numRuns: 5000 },
      );
    });

    it('writes a form that either the grammar or a CommonMark reader reads as the spans', () => {
      fc.assert(
        fc.property(spanList, (spans) => {
          const written = serializeSpans(spans);
          const readings = [grammarReading(written), strictReading(written)];
          expect(readings).toContainEqual(spans);
        }),
        { numRuns: 5000 },
      );
    });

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
          if (spans !== null) expect(grammarReading(serializeSpans(spans))).toEqual(spans);
        }),
        { numRuns: 5000 },
      );
    });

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
    expect(writeSpans(spans, 'plain')).toBe('**a*b** [[x](/u)');
    expect(writeSpans(spans, 'escaped')).toBe('**a\\*b** \\[[x](/u)');
  });
});
