import fc from 'fast-check';
import type { Mark, Span } from '../span';
import { MARK_ORDER, normalizeSpans } from '../span';
import { span } from './spanShape';

// Random span lists in normal form: short texts from the characters that start, end or escape
// a mark, link or code span, beside letters, digits, whitespace and punctuation, under any
// marks and a few link targets, plain and awkward.

const text = fc
  .array(
    fc.constantFrom(
      ...['a', 'Z', '0', 'é', 'n', ' ', '\u00a0', '\n', '.', '"', '#'],
      ...['*', '_', '~', '`', '\\', '[', ']', '!', '<', '>', '(', ')', 'http://'],
    ),
    { minLength: 1, maxLength: 5 },
  )
  .map((chars) => chars.join(''));

const href = fc.constantFrom(
  null,
  null,
  null,
  '/doc',
  'https://a.b/c',
  'x y',
  'x(1)',
  'a\\b',
  '<t>',
  '',
);

export const spanList: fc.Arbitrary<readonly Span[]> = fc
  .array(
    fc.record({
      text,
      marks: fc.uniqueArray(fc.constantFrom<Mark>(...MARK_ORDER), { maxLength: 3 }),
      href,
    }),
    { maxLength: 6 },
  )
  .map((list) => normalizeSpans(list.map((s) => span(s.text, s.marks, s.href))));
