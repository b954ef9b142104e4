import type { Mark, Span } from './span';

/** A mark written once around the spans from `from` to `to` (indices), and what it holds. */
export interface MarkRun {
  readonly mark: Mark;
  readonly from: number;
  readonly to: number;
  readonly inside: readonly Piece[];
}

/** What is written at one place: the text of one span, or a run of a mark. */
export type Piece = { readonly span: number } | MarkRun;

export const isRun = (piece: Piece | undefined): piece is MarkRun =>
  piece !== undefined && 'mark' in piece;

/**
 * How the marks of the spans from `from` to `to` nest, `open` being the marks already written
 * around them. At each span the mark that goes on longest is opened first, so that a mark that
 * neighbours share stays one run instead of being closed and opened again; on a tie, canonical
 * order. Inline code is always innermost, since nothing inside it is read for marks.
 */
export function nestMarks(
  spans: readonly Span[],
  from: number,
  to: number,
  open: readonly Mark[] = [],
): Piece[] {
  const pieces: Piece[] = [];
  let i = from;
  while (i < to) {
    const unopened = (spans[i] as Span).marks.filter((mark) => !open.includes(mark));
    if (unopened.length === 0) {
      pieces.push({ span: i });
      i += 1;
      continue;
    }
    let mark: Mark = 'code';
    let end = stretchEnd(spans, i, to, (span) => onlyCode(span, open));
    for (const candidate of unopened) {
      if (candidate === 'code') continue;
      const candidateEnd = stretchEnd(spans, i, to, (span) => span.marks.includes(candidate));
      if (mark === 'code' || candidateEnd > end) [mark, end] = [candidate, candidateEnd];
    }
    pieces.push({ mark, from: i, to: end, inside: nestMarks(spans, i, end, [...open, mark]) });
    i = end;
  }
  return pieces;
}

function onlyCode(span: Span, open: readonly Mark[]): boolean {
  return (
    span.marks.includes('code') &&
    span.marks.every((mark) => mark === 'code' || open.includes(mark))
  );
}

function stretchEnd(
  spans: readonly Span[],
  i: number,
  to: number,
  carries: (span: Span) => boolean,
): number {
  let j = i + 1;
  while (j < to && carries(spans[j] as Span)) j += 1;
  return j;
}
