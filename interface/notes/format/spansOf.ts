import { readInline } from './inlineReader';
import { parseInline } from './parseInline';
import { readsBackAs, writeSpans } from './serializeSpans';
import type { Span } from './span';
import { sameSpans, spansOfElements } from './span';

/**
 * The spans of a block's text, or null when the block is to be edited as raw Markdown: a text
 * that holds an image (or something that could be one), a text whose spans are written back in
 * another meaning, and a text that a CommonMark reader takes otherwise than the note grammar
 * (a delimiter inside an escape or a code span, longer backtick runs, targets in angle
 * brackets), which is also how the writer's own forms at the limits of the grammar come back.
 */
export function spansOf(markdown: string): readonly Span[] | null {
  if (markdown.includes('![')) return null;
  const spans = spansOfElements(parseInline(markdown));
  const accepted =
    readsBackAs(writeSpans(spans, 'plain'), spans) || writeSpans(spans, 'escaped') === markdown;
  if (!accepted) return null;
  if (!sameSpans(spans, spansOfElements(readInline(markdown, true)))) return null;
  return spans;
}
