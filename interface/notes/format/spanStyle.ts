import type { Mark, Span } from './span';
import { MARK_ORDER, sliceSpans } from './span';

/** Start and end offsets into the visible text; equal for a caret. */
export interface Selection {
  readonly start: number;
  readonly end: number;
}

/** The marks and link target given to typed characters. */
export interface TypingStyle {
  readonly marks: readonly Mark[];
  readonly href: string | null;
}

const PLAIN_STYLE: TypingStyle = { marks: [], href: null };

function spanContaining(spans: readonly Span[], offset: number): Span | undefined {
  if (offset < 0) return undefined;
  let end = 0;
  for (const span of spans) {
    end += span.text.length;
    if (offset < end) return span;
  }
  return undefined;
}

/**
 * The typing style at a caret: the marks of the character before it (of the first character at
 * the very start), and its link only when the character after the caret has the same link.
 */
export function styleAt(spans: readonly Span[], offset: number): TypingStyle {
  const before = spanContaining(spans, offset - 1);
  const after = spanContaining(spans, offset);
  if (!before) return after ? { marks: after.marks, href: after.href } : PLAIN_STYLE;
  const href = before.href !== null && after?.href === before.href ? before.href : null;
  return { marks: before.marks, href };
}

/** The marks shown as active: the typing style's for a caret, those of every character of a range. */
export function marksAt(spans: readonly Span[], selection: Selection): readonly Mark[] {
  if (selection.start === selection.end) return styleAt(spans, selection.start).marks;
  const range = sliceSpans(spans, selection.start, selection.end);
  if (range.length === 0) return [];
  return MARK_ORDER.filter((mark) => range.every((span) => span.marks.includes(mark)));
}

/** The link shown for a selection: the typing style's for a caret, the range's when it has only one. */
export function hrefAt(spans: readonly Span[], selection: Selection): string | null {
  if (selection.start === selection.end) return styleAt(spans, selection.start).href;
  const range = sliceSpans(spans, selection.start, selection.end);
  const first = range[0];
  return first && range.every((span) => span.href === first.href) ? first.href : null;
}
