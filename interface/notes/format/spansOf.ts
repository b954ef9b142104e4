import { readInline } from './inlineReader';
import { parseInline } from './parseInline';
import { readsBackAs, writeSpans } from './serializeSpans';
import type { Span } from './span';
import { sameSpans, spansOfElements } from './span';

/**
 * The spans of a block's text, or null when the block is to be edited as raw Markdown: a text
 * that holds an image (or something that could be one) or asterisk runs that nest, a text whose spans are written back in
 * another meaning, and a text that a CommonMark reader takes otherwise than the note grammar
 * (a delimiter inside an escape or a code span, longer backtick runs, targets in angle
 * brackets), which is also how the writer's own forms at the limits of the grammar come back.
 */
export function spansOf(markdown: string): readonly Span[] | null {
  if (markdown.includes('![') || asterisksNest(markdown)) return null;
  const spans = spansOfElements(parseInline(markdown));
  const accepted =
    readsBackAs(writeSpans(spans, 'plain'), spans) || writeSpans(spans, 'escaped') === markdown;
  if (!accepted) return null;
  if (!sameSpans(spans, spansOfElements(readInline(markdown, true)))) return null;
  return spans;
}

/**
 * Whether asterisk runs nest in a way a CommonMark reader splits between marks and the note
 * grammar does not: a run of three ("***bi***", strong and emphasis at once) or more than four,
 * or a pair inside emphasis written with single asterisks ("*a **b** c*"). Escapes and code spans
 * are passed over; underscore runs count the same way.
 */
function asterisksNest(markdown: string): boolean {
  let emphasisOpen = false;
  let i = 0;
  while (i < markdown.length) {
    const char = markdown[i] as string;
    if (char === '\\') {
      i += 2;
      continue;
    }
    if (char === '`') {
      i = afterCodeSpan(markdown, i);
      continue;
    }
    if (char !== '*' && char !== '_') {
      i += 1;
      continue;
    }
    let end = i + 1;
    while (markdown[end] === char) end += 1;
    const length = end - i;
    // Four are two pairs back to back, which both readers close and open again.
    if (length === 3 || length > 4) return true;
    if (char === '*') {
      if (length === 2 && emphasisOpen) return true;
      if (length === 1) emphasisOpen = !emphasisOpen && !/^\s?$/.test(markdown[end] ?? '');
    }
    i = end;
  }
  return false;
}

/** Past the code span opened by the backtick run at `i`, or past the run when none closes it. */
function afterCodeSpan(markdown: string, i: number): number {
  let open = i;
  while (markdown[open] === '`') open += 1;
  const fence = markdown.slice(i, open);
  let from = open;
  for (;;) {
    const close = markdown.indexOf(fence, from);
    if (close < 0) return open;
    let end = close + fence.length;
    if (markdown[end] !== '`') return end;
    while (markdown[end] === '`') end += 1;
    from = end;
  }
}
