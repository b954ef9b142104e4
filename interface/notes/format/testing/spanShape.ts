import type { Mark, Span } from '../span';
import { canonicalMarks } from '../span';

/** A span with the marks given in any order. */
export function span(text: string, marks: Mark[] = [], href: string | null = null): Span {
  return { text, marks: canonicalMarks(marks), href };
}
