import type { InlineElement } from './parseInline';

export type Mark = 'strong' | 'strike' | 'em' | 'code';

/** The canonical order of marks, which is also their nesting when written: strong outermost. */
export const MARK_ORDER: readonly Mark[] = ['strong', 'strike', 'em', 'code'];

/** A stretch of visible text with one set of marks and one link target. */
export interface Span {
  readonly text: string;
  /** Without repeats, in canonical order. */
  readonly marks: readonly Mark[];
  readonly href: string | null;
}

/** Marks in canonical order, without repeats. */
export function canonicalMarks(marks: Iterable<Mark>): Mark[] {
  const set = new Set(marks);
  return MARK_ORDER.filter((mark) => set.has(mark));
}

export function sameMarks(a: readonly Mark[], b: readonly Mark[]): boolean {
  return a.length === b.length && a.every((mark, i) => mark === b[i]);
}

function sameStyle(a: Span, b: Span): boolean {
  return a.href === b.href && sameMarks(a.marks, b.marks);
}

/**
 * Normal form: no empty span and no two neighbours with the same marks and target. The same
 * list comes back when it is already in normal form.
 */
export function normalizeSpans(spans: readonly Span[]): readonly Span[] {
  const normal = spans.every(
    (span, i) => span.text !== '' && (i === 0 || !sameStyle(spans[i - 1] as Span, span)),
  );
  if (normal) return spans;
  const out: Span[] = [];
  for (const span of spans) {
    if (span.text === '') continue;
    const last = out[out.length - 1];
    if (last && sameStyle(last, span))
      out[out.length - 1] = { ...last, text: last.text + span.text };
    else out.push(span);
  }
  return out;
}

/** Same length, and pairwise the same text, target and marks. */
export function sameSpans(a: readonly Span[], b: readonly Span[]): boolean {
  return (
    a.length === b.length &&
    a.every((span, i) => {
      const other = b[i] as Span;
      return span.text === other.text && sameStyle(span, other);
    })
  );
}

/** The visible text. */
export function textOf(spans: readonly Span[]): string {
  return spans.map((span) => span.text).join('');
}

/** The spans covering the visible text from `start` up to (not including) `end`, cut there. */
export function sliceSpans(spans: readonly Span[], start: number, end: number): readonly Span[] {
  const out: Span[] = [];
  let offset = 0;
  for (const span of spans) {
    const from = Math.max(start - offset, 0);
    const to = Math.min(end - offset, span.text.length);
    if (from < to)
      out.push(
        from === 0 && to === span.text.length ? span : { ...span, text: span.text.slice(from, to) },
      );
    offset += span.text.length;
  }
  return normalizeSpans(out);
}

/** Spans of an inline reading: marks from the enclosing elements, the target of the nearest link. */
export function spansOfElements(elements: readonly InlineElement[]): readonly Span[] {
  const out: Span[] = [];
  const walk = (items: readonly InlineElement[], marks: readonly Mark[], href: string | null) => {
    for (const item of items) {
      switch (item.type) {
        case 'text':
          out.push({ text: item.text, marks, href });
          break;
        case 'code':
          out.push({ text: item.text, marks: canonicalMarks([...marks, 'code']), href });
          break;
        case 'link':
          walk(item.children, marks, item.href);
          break;
        default:
          walk(item.children, canonicalMarks([...marks, item.type]), href);
      }
    }
  };
  walk(elements, [], null);
  return normalizeSpans(out);
}
