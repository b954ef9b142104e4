import { readInline } from './inlineReader';
import { parseInline } from './parseInline';
import type { Mark, Span } from './span';
import { normalizeSpans, sameSpans, spansOfElements } from './span';

/**
 * How text and marks are written. "plain" writes text as it is; "escaped" puts a backslash before
 * every character that could start a mark or link. "repaired" is the escaped form with the
 * choices that keep the spans at the limits of the plain delimiters: marks nest in canonical
 * order, emphasis takes asterisks where underscores would not close, strong takes underscores
 * where asterisks would not, inline code holding backticks takes a longer backtick run, and a
 * target that a bare target cannot hold is written in angle brackets.
 */
export type SpanForm = 'plain' | 'escaped' | 'repaired';

const ESCAPED = /[\\`*_~[\]!<]/g;
const ASCII_ALNUM = /^[A-Za-z0-9]/;

/**
 * Writes spans as Markdown: the plain form when it reads back to the same spans, else the
 * escaped form when that does, else the repaired form. The repaired form reads back to the same
 * spans under the note grammar where it can; where the grammar cannot hold them, it still means
 * them to a CommonMark reader, and `spansOf` refuses it, so the block is edited as raw Markdown.
 */
export function serializeSpans(spans: readonly Span[]): string {
  const normal = normalizeSpans(spans);
  const plain = writeSpans(normal, 'plain');
  if (readsBackAs(plain, normal)) return plain;
  const escaped = writeSpans(normal, 'escaped');
  if (readsBackAs(escaped, normal)) return escaped;
  return writeSpans(normal, 'repaired');
}

export function readsBackAs(markdown: string, spans: readonly Span[]): boolean {
  return sameSpans(spansOfElements(parseInline(markdown)), spans);
}

/** Writes spans in one form: each run of one link target, its content nested by marks. */
export function writeSpans(spans: readonly Span[], form: SpanForm): string {
  let out = '';
  let i = 0;
  while (i < spans.length) {
    const href = (spans[i] as Span).href;
    let j = i + 1;
    while (j < spans.length && (spans[j] as Span).href === href) j += 1;
    const content = writeContent(spans, i, j, [], form);
    out +=
      href === null ? content : `[${content}](${form === 'repaired' ? writtenTarget(href) : href})`;
    i = j;
  }
  return out;
}

function writeContent(
  spans: readonly Span[],
  from: number,
  to: number,
  open: readonly Mark[],
  form: SpanForm,
): string {
  let out = '';
  let i = from;
  while (i < to) {
    const span = spans[i] as Span;
    const mark = firstUnopened(span, open);
    if (mark === undefined) {
      out += writtenText(span.text, form);
      i += 1;
      continue;
    }
    // The longest stretch that carries the mark; in the repaired form only while the mark is
    // also the first unopened one, so that marks nest in canonical order.
    let j = i + 1;
    while (j < to) {
      const next = spans[j] as Span;
      const carries =
        form === 'repaired' ? firstUnopened(next, open) === mark : next.marks.includes(mark);
      if (!carries) break;
      j += 1;
    }
    if (mark === 'code') {
      const text = spans
        .slice(i, j)
        .map((s) => s.text)
        .join('');
      out += form === 'repaired' ? codeSpan(text) : `\`${text}\``;
    } else {
      const inner = writeContent(spans, i, j, [...open, mark], form);
      const delimiter =
        form === 'repaired'
          ? repairedDelimiter(mark, inner, alnumAfter(spans, j, to, open))
          : DELIMITERS[mark];
      out += delimiter + inner + delimiter;
    }
    i = j;
  }
  return out;
}

const DELIMITERS: Record<Exclude<Mark, 'code'>, string> = { strong: '**', strike: '~~', em: '_' };

function firstUnopened(span: Span, open: readonly Mark[]): Mark | undefined {
  return span.marks.find((mark) => !open.includes(mark));
}

function writtenText(text: string, form: SpanForm): string {
  const escaped = form === 'plain' ? text : text.replace(ESCAPED, '\\$&');
  return escaped.replace(/\n/g, '\\n');
}

/** Whether the character written right after a stretch ending before `j` is an ASCII letter or digit. */
function alnumAfter(spans: readonly Span[], j: number, to: number, open: readonly Mark[]): boolean {
  const next = spans[j];
  return (
    j < to &&
    next !== undefined &&
    firstUnopened(next, open) === undefined &&
    ASCII_ALNUM.test(next.text)
  );
}

function repairedDelimiter(mark: Exclude<Mark, 'code'>, inner: string, alnumNext: boolean): string {
  if (mark === 'strike') return '~~';
  if (mark === 'strong') {
    if (closesFirst(inner, '**')) return '**';
    if (closesFirst(inner, '__')) return '__';
    return wholeStrong('__', inner) ? '__' : '**';
  }
  // Emphasis: the grammar closes an underscore only before a non-alphanumeric character, and
  // neither delimiter across its own character or a line feed.
  const fits = (d: string) => !inner.includes(d) && !inner.includes('\n');
  if (!alnumNext && fits('_')) return '_';
  if (fits('*') || alnumNext) return '*';
  return '_';
}

/** Whether the first pair of delimiter characters after the content's first character is the closing one. */
function closesFirst(inner: string, delimiter: string): boolean {
  return `${inner}${delimiter}`.indexOf(delimiter, 1) === inner.length;
}

/** Whether a CommonMark reader takes the whole of the delimited content as one strong element. */
function wholeStrong(delimiter: string, inner: string): boolean {
  const elements = readInline(`${delimiter}${inner}${delimiter}`, true);
  return elements.length === 1 && elements[0]?.type === 'strong';
}

/** Inline code with a backtick run that no run inside matches, padded when it must be. */
function codeSpan(text: string): string {
  let longest = 0;
  for (const run of text.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  const fence = '`'.repeat(longest + 1);
  const padded =
    text.startsWith('`') ||
    text.endsWith('`') ||
    (text.length >= 2 && text.startsWith(' ') && text.endsWith(' ') && text.trim() !== '');
  return padded ? `${fence} ${text} ${fence}` : `${fence}${text}${fence}`;
}

/** A target as it is when a bare target holds it, else in angle brackets with escapes. */
function writtenTarget(href: string): string {
  return /[\s()<>\\]/.test(href) ? `<${href.replace(/[<>\\]/g, '\\$&')}>` : href;
}
