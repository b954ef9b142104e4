import type { InlineElement } from './parseInline';

// Characters at which a rule may start; everything else is literal text.
const SPECIAL = new Set(['`', '*', '_', '~', '[', '!', '<', '\\']);
const WHITESPACE = /\s/;
const ASCII_ALNUM = /[A-Za-z0-9]/;
const ASCII_PUNCTUATION = /[!-/:-@[-`{-~]/;

/** The alternative text shown for an image without one, whatever the interface language. */
export const IMAGE_PLACEHOLDER = '[immagine]';

/**
 * Reads inline Markdown into elements. The plain reading is the note grammar. The strict reading
 * differs where a CommonMark reader such as the server's sees the text otherwise: backslash
 * escapes and code spans bind before marks and links (a delimiter inside them closes nothing),
 * a code span may use a longer backtick run and loses one padding space on each side, and a link
 * target may be written in angle brackets and have its escapes resolved. Texts that the two
 * readings see differently are not edited with marks.
 */
export function readInline(markdown: string, strict: boolean): InlineElement[] {
  return new InlineReader(markdown, strict).read();
}

interface Match {
  readonly element: InlineElement;
  readonly end: number;
}

class InlineReader {
  private readonly elements: InlineElement[] = [];
  private pending = '';
  // Last answer of each kind of forward search: scans from increasing positions reuse it, so
  // a text full of openers without closers is still read in linear time.
  private readonly searches = new Map<string, { from: number; hit: number }>();
  private readonly codeSpans = new Map<number, Match | null>();

  constructor(
    private readonly text: string,
    private readonly strict: boolean,
  ) {}

  read(): InlineElement[] {
    const { text } = this;
    let i = 0;
    while (i < text.length) {
      const char = text[i] as string;
      if (char === '\\' && i + 1 < text.length) {
        const next = text[i + 1] as string;
        this.pending += next === 'n' || next === '\n' ? '\n' : next;
        i += 2;
        continue;
      }
      if (SPECIAL.has(char)) {
        const match = this.matchAt(i);
        if (match) {
          this.flush();
          this.elements.push(match.element);
          i = match.end;
          continue;
        }
        if (this.strict && char === '`') {
          // An unmatched backtick run is literal as a whole.
          const end = runEnd(text, i);
          this.pending += text.slice(i, end);
          i = end;
          continue;
        }
      }
      let j = i + 1;
      while (j < text.length && !SPECIAL.has(text[j] as string)) j += 1;
      this.pending += text.slice(i, j);
      i = j;
    }
    this.flush();
    return this.elements;
  }

  private flush(): void {
    if (this.pending !== '') {
      this.elements.push({ type: 'text', text: this.pending });
      this.pending = '';
    }
  }

  private matchAt(i: number): Match | null {
    switch (this.text[i]) {
      case '`':
        return this.strict ? this.codeSpanAt(i) : this.code(i);
      case '!':
        return this.image(i);
      case '[':
        return this.link(i);
      case '*':
        return this.pair(i, '**', 'strong') ?? this.emphasis(i, '*');
      case '_':
        return this.pair(i, '__', 'strong') ?? this.emphasis(i, '_');
      case '~':
        return this.pair(i, '~~', 'strike');
      case '<':
        return this.autolink(i);
      default:
        return null;
    }
  }

  /** A backtick, one or more characters that are not backticks, a backtick. */
  private code(i: number): Match | null {
    const { text } = this;
    if (i + 1 >= text.length || text[i + 1] === '`') return null;
    const close = this.search('`', i + 1, (t) => text[t] === '`', true);
    if (close < 0) return null;
    return { element: { type: 'code', text: text.slice(i + 1, close) }, end: close + 1 };
  }

  /** A run of backticks up to the next run of the same length, one padding space stripped. */
  private codeSpanAt(i: number): Match | null {
    const known = this.codeSpans.get(i);
    if (known !== undefined) return known;
    const { text } = this;
    const open = runEnd(text, i);
    const length = open - i;
    const close = this.search(
      `code${length}`,
      open,
      (t) => text[t] === '`' && text[t - 1] !== '`' && runEnd(text, t) - t === length,
      true,
    );
    let match: Match | null = null;
    if (close >= 0) {
      let content = text.slice(open, close);
      if (content.length >= 2 && content.startsWith(' ') && content.endsWith(' ')) {
        // Line feeds count as spaces here, any other white space (a no-break space) does not.
        if (/[^ \n]/.test(content)) content = content.slice(1, -1);
      }
      match = { element: { type: 'code', text: content }, end: close + length };
    }
    this.codeSpans.set(i, match);
    return match;
  }

  /** `![`, alternative text, `](`, target, optional title, `)`: shown as its alternative text. */
  private image(i: number): Match | null {
    const { text } = this;
    if (text[i + 1] !== '[') return null;
    const labelEnd = this.search(']', i + 2, (t) => text[t] === ']', false);
    if (labelEnd < 0 || text[labelEnd + 1] !== '(') return null;
    const target = this.target(labelEnd + 2);
    if (!target) return null;
    const alt = text.slice(i + 2, labelEnd);
    return {
      element: { type: 'text', text: alt === '' ? IMAGE_PLACEHOLDER : `[${alt}]` },
      end: target.end,
    };
  }

  /** `[`, label, `](`, target, optional title, `)`. */
  private link(i: number): Match | null {
    const { text } = this;
    const labelEnd = this.search(']', i + 1, (t) => text[t] === ']', false);
    if (labelEnd < 0 || text[labelEnd + 1] !== '(') return null;
    const target = this.target(labelEnd + 2);
    if (!target) return null;
    const children = readInline(text.slice(i + 1, labelEnd), this.strict);
    return { element: { type: 'link', href: target.href, children }, end: target.end };
  }

  /** The target of a link or image from position p, through its closing parenthesis. */
  private target(p: number): { href: string; end: number } | null {
    const { text } = this;
    let href: string;
    let after: number;
    if (this.strict && text[p] === '<') {
      const close = this.search('<>', p + 1, (t) => '<>\n'.includes(text[t] as string), false);
      if (close < 0 || text[close] !== '>') return null;
      href = unescape(text.slice(p + 1, close));
      after = close + 1;
    } else {
      after = this.search(
        'target',
        p,
        (t) => text[t] === ')' || WHITESPACE.test(text[t] as string),
        false,
      );
      if (after < 0) return null;
      href = this.strict ? unescape(text.slice(p, after)) : text.slice(p, after);
    }
    if (text[after] === ')') return { href, end: after + 1 };
    // Whitespace, a title in double quotes (dropped), then the closing parenthesis.
    let quote = after;
    while (quote < text.length && WHITESPACE.test(text[quote] as string)) quote += 1;
    if (quote === after || text[quote] !== '"') return null;
    const closeQuote = this.search('"', quote + 1, (t) => text[t] === '"', true);
    if (closeQuote < 0 || text[closeQuote + 1] !== ')') return null;
    return { href, end: closeQuote + 2 };
  }

  /** Two delimiter characters, the shortest run of one or more characters up to the next two. */
  private pair(i: number, delimiter: string, type: 'strong' | 'strike'): Match | null {
    const { text } = this;
    if (!text.startsWith(delimiter, i) || i + 2 >= text.length) return null;
    const close = this.search(
      delimiter,
      this.step(i + 2),
      (t) => text.startsWith(delimiter, t),
      false,
    );
    if (close < 0) return null;
    const children = readInline(text.slice(i + 2, close), this.strict);
    return { element: { type, children }, end: close + 2 };
  }

  /**
   * One delimiter, one or more characters that are neither the delimiter nor a line feed, the
   * delimiter; an underscore closes only when no ASCII letter or digit follows it.
   */
  private emphasis(i: number, delimiter: '*' | '_'): Match | null {
    const { text } = this;
    let close = i + 1;
    while (close < text.length && text[close] !== delimiter && text[close] !== '\n') {
      close = this.step(close);
    }
    if (close === i + 1 || text[close] !== delimiter) return null;
    if (delimiter === '_' && ASCII_ALNUM.test(text[close + 1] ?? '')) return null;
    const children = readInline(text.slice(i + 1, close), this.strict);
    return { element: { type: 'em', children }, end: close + 1 };
  }

  /** `<http://` or `<https://`, one or more characters other than > and whitespace, `>`. */
  private autolink(i: number): Match | null {
    const { text } = this;
    const scheme = text.startsWith('<http://', i) ? 8 : text.startsWith('<https://', i) ? 9 : 0;
    if (scheme === 0) return null;
    const close = this.search(
      'autolink',
      i + scheme,
      (t) => text[t] === '>' || WHITESPACE.test(text[t] as string),
      true,
    );
    if (close <= i + scheme || text[close] !== '>') return null;
    const href = text.slice(i + 1, close);
    return {
      element: { type: 'link', href, children: [{ type: 'text', text: href }] },
      end: close + 1,
    };
  }

  /** The next place a delimiter may stand: the next character, or past an escape or code span. */
  private step(i: number): number {
    if (!this.strict) return i + 1;
    const { text } = this;
    if (text[i] === '\\' && i + 1 < text.length) return i + 2;
    if (text[i] === '`') return this.codeSpanAt(i)?.end ?? runEnd(text, i);
    return i + 1;
  }

  /**
   * The first position from `from` on where `test` holds, or -1; `raw` looks at every
   * character, otherwise the search moves by `step`. Remembered per key: a search from a later
   * position that does not pass the last hit has the same answer.
   */
  private search(key: string, from: number, test: (t: number) => boolean, raw: boolean): number {
    const last = this.searches.get(key);
    if (last && from >= last.from && (last.hit < 0 || from <= last.hit)) return last.hit;
    const { text } = this;
    let t = from;
    while (t < text.length && !test(t)) t = raw ? t + 1 : this.step(t);
    const hit = t < text.length ? t : -1;
    this.searches.set(key, { from, hit });
    return hit;
  }
}

function runEnd(text: string, i: number): number {
  let end = i;
  while (text[end] === '`') end += 1;
  return end;
}

/** Resolves backslash escapes of ASCII punctuation, as a CommonMark reader does in a target. */
function unescape(target: string): string {
  let out = '';
  for (let i = 0; i < target.length; i++) {
    const char = target[i] as string;
    const next = target[i + 1];
    if (char === '\\' && next !== undefined && ASCII_PUNCTUATION.test(next)) {
      out += next;
      i += 1;
    } else {
      out += char;
    }
  }
  return out;
}
