// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readInline } from './inlineReader';
import type { InlineElement } from './parseInline';
import { parseInline } from './parseInline';

const text = (value: string): InlineElement => ({ type: 'text', text: value });
const code = (value: string): InlineElement => ({ type: 'code', text: value });
const strong = (...children: InlineElement[]): InlineElement => ({ type: 'strong', children });
const em = (...children: InlineElement[]): InlineElement => ({ type: 'em', children });
const strike = (...children: InlineElement[]): InlineElement => ({ type: 'strike', children });
const link = (href: string, ...children: InlineElement[]): InlineElement => ({
  type: 'link',
  href,
  children,
});

describe('parseInline', () => {
  it.each<[string, string, InlineElement[]]>([
    ['plain text', 'just words', [text('just words')]],
    ['an escaped punctuation character', 'a \\*b\\* c', [text('a *b* c')]],
    ['an escaped letter', 'C:\\path', [text('C:path')]],
    ['backslash and n', 'a\\nb', [text('a\nb')]],
    ['backslash and line feed', 'a\\\nb', [text('a\nb')]],
    ['a plain line feed', 'a\nb', [text('a\nb')]],
    ['a trailing lone backslash', 'a\\', [text('a\\')]],
    ['inline code', 'x `a*b*` y', [text('x '), code('a*b*'), text(' y')]],
    ['inline code across a line feed', '`a\nb`', [code('a\nb')]],
    ['an empty pair of backticks', '``', [text('``')]],
    ['an image', '![alt](/a.png "t") x', [text('[alt]'), text(' x')]],
    ['an image without alternative text', '![](/a.png)', [text('[immagine]')]],
    ['a link with a title', '[lbl](/docs/a "t")', [link('/docs/a', text('lbl'))]],
    ['a link with marks in its label', '[**b**](u)', [link('u', strong(text('b')))]],
    ['an empty label', '[](u)', [link('u')]],
    ['an empty target', '[a]()', [link('', text('a'))]],
    ['a target with whitespace is no link', '[a](b c)', [text('[a](b c)')]],
    ['strong with asterisks', '**b** x', [strong(text('b')), text(' x')]],
    ['strong with underscores', '__u__', [strong(text('u'))]],
    ['the shortest strong run', '**a**b**', [strong(text('a')), text('b**')]],
    ['strong across a line feed', '**a\nb**', [strong(text('a\nb'))]],
    ['strike', '~~s~~', [strike(text('s'))]],
    ['emphasis with asterisks', '*i*', [em(text('i'))]],
    ['emphasis inside a word with asterisks', '*a*b', [em(text('a')), text('b')]],
    ['emphasis with underscores', 'x_y_', [text('x'), em(text('y'))]],
    ['an underscore inside a word', 'snake_case_name', [text('snake_case_name')]],
    ['emphasis does not cross a line feed', '*a\nb*', [text('*a\nb*')]],
    ['a lone asterisk', '2*3', [text('2*3')]],
    ['nested marks', '**_~~`x`~~_**', [strong(em(strike(code('x'))))]],
    ['an autolink', '<https://a.b/c>', [link('https://a.b/c', text('https://a.b/c'))]],
    ['an autolink needs a scheme', '<ftp://a>', [text('<ftp://a>')]],
    ['a less-than sign', 'a < b', [text('a < b')]],
    ['brackets without a target', '[x] done', [text('[x] done')]],
  ])('%s', (_name, source, elements) => {
    expect(parseInline(source)).toEqual(elements);
  });

  it('reads a long text full of openers without closers as literal text', () => {
    const hostile = '[a](b[<https://x![c]('.repeat(20000);
    const elements = parseInline(hostile);
    expect(elements.map((element) => (element.type === 'text' ? element.text : '')).join('')).toBe(
      hostile,
    );
  });
});

describe('the strict reading', () => {
  it.each<[string, string, InlineElement[], InlineElement[]]>([
    ['a delimiter inside an escape', '**a\\**', [strong(text('a\\'))], [text('*'), em(text('a*'))]],
    [
      'an escaped closing bracket in a label',
      '[a\\]b](u)',
      [text('[a]b](u)')],
      [link('u', text('a]b'))],
    ],
    ['a longer backtick run', '``a`b``', [text('`'), code('a'), text('b``')], [code('a`b')]],
    ['a padded code span', '` a `', [code(' a ')], [code('a')]],
    [
      'emphasis over code with a delimiter',
      '_`a_b`_',
      [text('_'), code('a_b'), text('_')],
      [em(code('a_b'))],
    ],
    ['a target in angle brackets', '[a](<b c>)', [text('[a](<b c>)')], [link('b c', text('a'))]],
    [
      'an escaped parenthesis in a target',
      '[a](b\\))',
      [link('b\\', text('a')), text(')')],
      [link('b)', text('a'))],
    ],
  ])('differs from the grammar at %s', (_name, source, grammar, strict) => {
    expect(parseInline(source)).toEqual(grammar);
    expect(readInline(source, true)).toEqual(strict);
  });

  it.each(['**b** and *i*', 'a \\*b\\* c', 'x_y_', '[lbl](/docs/a "t")', '`code`', 'C:\\path'])(
    'agrees with the grammar on %s',
    (source) => {
      expect(readInline(source, true)).toEqual(parseInline(source));
    },
  );

  it('reads a long text full of escapes and backtick runs', () => {
    const hostile = '*\\`` [a\\](<'.repeat(20000);
    expect(readInline(hostile, true).length).toBeGreaterThan(0);
  });
});
