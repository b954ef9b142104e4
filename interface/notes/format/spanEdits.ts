import type { Mark, Span } from './span';
import { canonicalMarks, normalizeSpans, sameSpans, sliceSpans, textOf } from './span';
import type { Selection, TypingStyle } from './spanStyle';
import { styleAt } from './spanStyle';

/** A change of the visible text: characters from `start` to `removedEnd` became `inserted`. */
export interface TextChange {
  readonly start: number;
  readonly removedEnd: number;
  readonly inserted: string;
}

/** The change between two versions of a text: common prefix, then common suffix within what is left. */
export function diffEdit(before: string, after: string): TextChange {
  const shorter = Math.min(before.length, after.length);
  let start = 0;
  while (start < shorter && before[start] === after[start]) start += 1;
  let suffix = 0;
  while (
    suffix < shorter - start &&
    before[before.length - 1 - suffix] === after[after.length - 1 - suffix]
  ) {
    suffix += 1;
  }
  return {
    start,
    removedEnd: before.length - suffix,
    inserted: after.slice(start, after.length - suffix),
  };
}

/**
 * Replaces the characters from `start` to `end` by `text`, given the typing style or, without
 * one, the style at `start` before the removal.
 */
export function replaceRange(
  spans: readonly Span[],
  start: number,
  end: number,
  text: string,
  style?: TypingStyle,
): readonly Span[] {
  const length = textOf(spans).length;
  const from = clamp(start, 0, length);
  const to = clamp(end, from, length);
  if (from === to && text === '') return spans;
  const typing = style ?? styleAt(spans, from);
  const inserted: Span[] =
    text === '' ? [] : [{ text, marks: canonicalMarks(typing.marks), href: typing.href }];
  return normalizeSpans([
    ...sliceSpans(spans, 0, from),
    ...inserted,
    ...sliceSpans(spans, to, length),
  ]);
}

/** Adds the mark to the selection, or removes it when every character there already has it. */
export function toggleMark(
  spans: readonly Span[],
  selection: Selection,
  mark: Mark,
): readonly Span[] {
  return restyle(spans, selection, (range) => {
    const everywhere = range.every((span) => span.marks.includes(mark));
    return range.map((span) => ({
      ...span,
      marks: everywhere
        ? span.marks.filter((m) => m !== mark)
        : canonicalMarks([...span.marks, mark]),
    }));
  });
}

/** Links the selection to the target, or unlinks it with null. */
export function setLink(
  spans: readonly Span[],
  selection: Selection,
  target: string | null,
): readonly Span[] {
  return restyle(spans, selection, (range) => range.map((span) => ({ ...span, href: target })));
}

// Applies a change to the spans of the selection narrowed by the whitespace at both its ends;
// an empty narrowed selection changes nothing.
function restyle(
  spans: readonly Span[],
  selection: Selection,
  change: (range: readonly Span[]) => Span[],
): readonly Span[] {
  const text = textOf(spans);
  let start = clamp(selection.start, 0, text.length);
  let end = clamp(selection.end, start, text.length);
  while (start < end && /\s/.test(text[start] as string)) start += 1;
  while (end > start && /\s/.test(text[end - 1] as string)) end -= 1;
  if (start === end) return spans;
  const result = normalizeSpans([
    ...sliceSpans(spans, 0, start),
    ...change(sliceSpans(spans, start, end)),
    ...sliceSpans(spans, end, text.length),
  ]);
  return sameSpans(result, spans) ? spans : result;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}
