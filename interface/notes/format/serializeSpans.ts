import { readInline } from './inlineReader';
import { kindOf, settleMarkEdges } from './markEdges';
import type { MarkRun, Piece } from './markNesting';
import { isRun, nestMarks } from './markNesting';
import { parseInline } from './parseInline';
import type { Mark, Span } from './span';
import { sameSpans, spansOfElements } from './span';

/**
 * How text and marks are written. "plain" writes text as it is, but for the characters that
 * would join a run, bracket or code span written next to them (and, among marks, the delimiter
 * characters); "escaped" puts a backslash before every character that could start a mark or
 * link. "repaired" is the escaped form with emphasis taking asterisks where the note grammar
 * would not close underscores. In every form marks nest by extent (see `nestMarks`), strong is
 * two asterisks (two underscores are underline to the server), emphasis beside a word character
 * takes asterisks (a CommonMark reader neither opens nor closes underscores inside a word),
 * inline code takes a backtick run that none inside it matches, padded where a reader would
 * strip a space, and a target that a bare target cannot hold is written in angle brackets.
 */
export type SpanForm = 'plain' | 'escaped' | 'repaired';

const ESCAPED_ALL = /[\\`*_~[\]!<]/g;

/**
 * Writes spans as Markdown: the first of the plain, escaped and repaired forms that reads back
 * to the same spans; past that, the escaped form when a CommonMark reader takes it as them, else
 * the repaired form. The spans are first settled so that a CommonMark reader sees every mark's
 * edges (whitespace and some punctuation move outside strong, strike-through and emphasis; the
 * visible text stays). The repaired form reads back to
 * the settled spans under the note grammar where it can; where the grammar cannot hold them, it
 * still means them to a CommonMark reader, and `spansOf` refuses it, so the block is edited as
 * raw Markdown.
 */
export function serializeSpans(spans: readonly Span[]): string {
  const normal = settleMarkEdges(spans);
  const plain = writeSpans(normal, 'plain');
  if (readsBackAs(plain, normal)) return plain;
  const escaped = writeSpans(normal, 'escaped');
  if (readsBackAs(escaped, normal)) return escaped;
  const repaired = writeSpans(normal, 'repaired');
  if (readsBackAs(repaired, normal)) return repaired;
  // Past the note grammar: the escaped form when a CommonMark reader takes it as the spans.
  return sameSpans(spansOfElements(readInline(escaped, true)), normal) ? escaped : repaired;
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
    const marked = spans.some((span) => span.marks.some((mark) => mark !== 'code'));
    const writer = new ContentWriter(spans, form, href !== null, marked);
    const content = writer.write(nestMarks(spans, i, j), [], NO_WORDS);
    out += href === null ? content : `[${content}](${writtenTarget(href)})`;
    i = j;
  }
  return out;
}

/** Whether a word character is written against a run, before it and after it. */
interface WordSides {
  readonly before: boolean;
  readonly after: boolean;
}

const NO_WORDS: WordSides = { before: false, after: false };

class ContentWriter {
  constructor(
    private readonly spans: readonly Span[],
    private readonly form: SpanForm,
    private readonly inLabel: boolean,
    /** Whether any span has a mark written with runs of asterisks, underscores or tildes. */
    private readonly marked: boolean,
  ) {}

  /** `around`: the word sides of the run these pieces are in, when its run joins theirs. */
  write(pieces: readonly Piece[], open: readonly Mark[], around: WordSides): string {
    return pieces
      .map((piece, k) => {
        const before = pieces[k - 1];
        const after = pieces[k + 1];
        if (!isRun(piece)) {
          // A run, fence or bracket written against this text must not take in a character of it.
          const runBefore = before ? isRun(before) : open.length > 0;
          const runAfter = after ? isRun(after) : open.length > 0 || this.inLabel;
          const text = (this.spans[piece.span] as Span).text;
          if (this.form !== 'plain') return escapedText(text);
          return plainText(text, {
            runBefore,
            runAfter,
            inLabel: this.inLabel,
            marked: this.marked,
          });
        }
        if (piece.mark === 'code') return codeSpan(this.textOf(piece));
        const sides = {
          before: before ? this.endsInWord(before) : around.before,
          after: after ? this.startsWithWord(after) : around.after,
        };
        // An emphasis run right inside strong joins its asterisks into one run.
        const inner = this.write(
          piece.inside,
          [...open, piece.mark],
          piece.mark === 'strong' ? sides : NO_WORDS,
        );
        const delimiter =
          piece.mark === 'em'
            ? emphasisDelimiter(
                inner,
                sides.before || sides.after,
                isStrong(before) || isStrong(after),
                this.form,
              )
            : DELIMITERS[piece.mark];
        return delimiter + inner + delimiter;
      })
      .join('');
  }

  private textOf(run: MarkRun): string {
    return this.spans
      .slice(run.from, run.to)
      .map((span) => span.text)
      .join('');
  }

  private endsInWord(piece: Piece): boolean {
    return !isRun(piece) && kindOf((this.spans[piece.span] as Span).text.at(-1), 'last') === 'word';
  }

  private startsWithWord(piece: Piece): boolean {
    return !isRun(piece) && kindOf((this.spans[piece.span] as Span).text[0], 'first') === 'word';
  }
}

const DELIMITERS: Record<Exclude<Mark, 'code'>, string> = { strong: '**', strike: '~~', em: '_' };

// A backslash against a run would escape its first character.
const RUN_CHARACTER = /[`*_~\\]/;

/** Text with a backslash before every character that could start a mark or link. */
function escapedText(text: string): string {
  return text.replace(ESCAPED_ALL, '\\$&').replace(/\n/g, '\\n');
}

interface PlainContext {
  /** A run or fence is written right before (after) the text. */
  readonly runBefore: boolean;
  readonly runAfter: boolean;
  readonly inLabel: boolean;
  readonly marked: boolean;
}

/**
 * Text as it is, but for the characters that would take part in a mark, link or code span that
 * is written around or next to it: a delimiter character against a run, or anywhere among marks
 * (an underscore inside a word excepted, which never does); a bracket in a link's label; a
 * backtick, which pairs with one further on before anything else is read; an angle bracket that
 * could open an autolink; and a backslash before any of those, which would escape the escape.
 */
function plainText(text: string, context: PlainContext): string {
  const chars = Array.from(text);
  const last = chars.length - 1;
  const escaped = chars.map((char, k) => {
    if (char === '`') return true;
    // An angle bracket before anything but white space may open an autolink ("<http://x>").
    if (char === '<') return !/\s/.test(chars[k + 1] ?? '');
    if (context.inLabel && (char === '[' || char === ']')) return true;
    if (!RUN_CHARACTER.test(char)) return false;
    if ((context.runBefore && k === 0) || (context.runAfter && k === last)) return true;
    if (!context.marked || char === '\\') return false;
    return (
      char !== '_' ||
      kindOf(chars[k - 1], 'last') !== 'word' ||
      kindOf(chars[k + 1], 'first') !== 'word'
    );
  });
  for (let k = last - 1; k >= 0; k--) if (escaped[k + 1] && chars[k] === '\\') escaped[k] = true;
  return chars
    .map((char, k) => {
      const written = char === '\n' ? '\\n' : char;
      return escaped[k] ? `\\${written}` : written;
    })
    .join('');
}

const isStrong = (piece: Piece | undefined) => isRun(piece) && piece.mark === 'strong';

// Underscores neither open nor close emphasis inside a word, so a word beside it takes
// asterisks. Next to strong, asterisks would join its run into one that may not flank, so
// underscores. Otherwise the note grammar closes underscores only before a character that is
// not an ASCII letter or digit, and neither delimiter across its own character or a line feed.
function emphasisDelimiter(
  inner: string,
  wordBeside: boolean,
  strongBeside: boolean,
  form: SpanForm,
): string {
  if (wordBeside) return '*';
  if (form !== 'repaired' || strongBeside) return '_';
  const fits = (d: string) => !inner.includes(d) && !inner.includes('\n');
  return fits('_') || !fits('*') ? '_' : '*';
}

/** Inline code with a backtick run that no run inside matches, padded when it must be. */
function codeSpan(text: string): string {
  let longest = 0;
  for (const run of text.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  const fence = '`'.repeat(longest + 1);
  // A reader reads line feeds as spaces, then strips one space from each end of a text that is
  // not all spaces (other whitespace is not a space there).
  const padded =
    text.startsWith('`') ||
    text.endsWith('`') ||
    (text.length >= 2 && /^[ \n]/.test(text) && /[ \n]$/.test(text) && /[^ \n]/.test(text));
  return padded ? `${fence} ${text} ${fence}` : `${fence}${text}${fence}`;
}

/** A target as it is when a bare target holds it, else in angle brackets with escapes. */
function writtenTarget(href: string): string {
  return /[\s()<>\\]/.test(href) ? `<${href.replace(/[<>\\]/g, '\\$&')}>` : href;
}
