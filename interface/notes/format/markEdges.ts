import type { Mark, Span } from './span';
import type { Piece } from './markNesting';
import { isRun, nestMarks } from './markNesting';
import { canonicalMarks, normalizeSpans } from './span';

// A CommonMark reader, the server's among them, takes a run of `*`, `_` or `~` as opening a mark
// only when it does not face whitespace on its inner side, and, when it faces punctuation there,
// only with whitespace or punctuation on its outer side; closing runs the same way mirrored. So
// "**Now **see" is literal asterisks to it. These are the marks written with such runs.
const DELIMITED: readonly Mark[] = ['strong', 'strike', 'em'];

// A line feed is written as backslash and n, so its written neighbours are a backslash (before
// it) and a letter (after it): neither whitespace nor punctuation's outer rule applies to it.
const WHITESPACE = /^[\t\f\r \p{Zs}]$/u;
const PUNCTUATION = /^[\p{P}\p{S}]$/u;

/** How a character is seen from a delimiter run next to it. */
export type EdgeKind = 'space' | 'punct' | 'word';

/** The kind of a visible character as written: `first` when the run comes before it, `last` after. */
export function kindOf(char: string | undefined, side: 'first' | 'last'): EdgeKind {
  if (char === undefined) return 'space';
  if (char === '\n') return side === 'first' ? 'punct' : 'word';
  if (WHITESPACE.test(char)) return 'space';
  return PUNCTUATION.test(char) ? 'punct' : 'word';
}

/**
 * Spans whose strong, strike-through and emphasis edges a CommonMark reader can see: whitespace
 * at the start or end of such a run moves outside the mark (a run of only whitespace loses it),
 * and so does a punctuation character at an edge that a word character touches from outside.
 * Whitespace alone between two spans with the same such mark takes it, so that the mark is one
 * run ("**bold then**", not "**bold** **then**").
 * The visible text is unchanged. Code is left alone: its backticks are the edge a reader sees.
 * Edges of a link are brackets, so each link target's run is settled on its own.
 */
export function settleMarkEdges(spans: readonly Span[]): readonly Span[] {
  let current = bridgeSpaces(normalizeSpans(spans));
  for (;;) {
    const moves = edgeMoves(current);
    if (moves.length === 0) return current;
    current = withoutMarks(current, moves);
  }
}

/** A mark to take off the character at `offset` of the visible text. */
interface Move {
  readonly offset: number;
  readonly mark: Mark;
}

function edgeMoves(spans: readonly Span[]): Move[] {
  const starts: number[] = [];
  let offset = 0;
  for (const span of spans) {
    starts.push(offset);
    offset += span.text.length;
  }
  const moves: Move[] = [];
  const visit = (pieces: readonly Piece[]) => {
    pieces.forEach((piece, k) => {
      if (!isRun(piece)) return;
      if (piece.mark !== 'code') visit(piece.inside);
      if (!DELIMITED.includes(piece.mark)) return;
      const first = piece.inside[0];
      const last = piece.inside[piece.inside.length - 1];
      if (!isRun(first)) {
        const text = (spans[first?.span ?? 0] as Span).text;
        const char = Array.from(text)[0];
        if (movesOut(char, 'first', pieces[k - 1], spans, 'last'))
          moves.push({ offset: starts[first?.span ?? 0] as number, mark: piece.mark });
      }
      if (!isRun(last)) {
        const span = last?.span ?? 0;
        const text = (spans[span] as Span).text;
        const char = Array.from(text).at(-1) as string;
        if (movesOut(char, 'last', pieces[k + 1], spans, 'first'))
          moves.push({
            offset: (starts[span] as number) + text.length - char.length,
            mark: piece.mark,
          });
      }
    });
  };
  let i = 0;
  while (i < spans.length) {
    const href = (spans[i] as Span).href;
    let j = i + 1;
    while (j < spans.length && (spans[j] as Span).href === href) j += 1;
    visit(nestMarks(spans, i, j));
    i = j;
  }
  return moves;
}

/**
 * Whether a run's edge character leaves it: whitespace always, punctuation when the text
 * written right outside the run ends (or starts) in a word character.
 */
function movesOut(
  char: string | undefined,
  side: 'first' | 'last',
  outer: Piece | undefined,
  spans: readonly Span[],
  outerSide: 'first' | 'last',
): boolean {
  const inner = kindOf(char, side);
  if (inner === 'space') return true;
  if (inner !== 'punct' || outer === undefined || isRun(outer)) return false;
  const text = (spans[outer.span] as Span).text;
  const touching = outerSide === 'last' ? Array.from(text).at(-1) : Array.from(text)[0];
  return kindOf(touching, outerSide) === 'word';
}

function withoutMarks(spans: readonly Span[], moves: readonly Move[]): readonly Span[] {
  const out: Span[] = [];
  let offset = 0;
  for (const span of spans) {
    const end = offset + span.text.length;
    const inside = moves.filter((move) => move.offset >= offset && move.offset < end);
    if (inside.length === 0) out.push(span);
    else {
      let k = 0;
      for (const char of span.text) {
        const gone = inside.filter((move) => move.offset === offset + k).map((move) => move.mark);
        out.push({ ...span, text: char, marks: span.marks.filter((mark) => !gone.includes(mark)) });
        k += char.length;
      }
    }
    offset = end;
  }
  return normalizeSpans(out);
}

/** Whitespace-only spans between two neighbours with a delimited mark they lack, given it. */
function bridgeSpaces(spans: readonly Span[]): readonly Span[] {
  let bridged = false;
  const out = spans.map((span, k) => {
    const before = spans[k - 1];
    const after = spans[k + 1];
    if (!before || !after || before.href !== span.href || after.href !== span.href) return span;
    if (
      span.marks.includes('code') ||
      !Array.from(span.text).every((c) => kindOf(c, 'first') === 'space')
    )
      return span;
    const shared = DELIMITED.filter(
      (mark) =>
        !span.marks.includes(mark) && before.marks.includes(mark) && after.marks.includes(mark),
    );
    if (shared.length === 0) return span;
    bridged = true;
    return { ...span, marks: canonicalMarks([...span.marks, ...shared]) };
  });
  return bridged ? normalizeSpans(out) : spans;
}
