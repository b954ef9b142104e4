import MarkdownIt from 'markdown-it';
import type { Mark, Span } from '../span';
import { canonicalMarks, normalizeSpans } from '../span';

// The server parses Markdown with markdown-it (no HTML, no linkify) and its own rules; the ones
// that matter to inline text are that backslash and n is a line break and that two underscores
// are underline, a mark the note format does not have.
const reader = new MarkdownIt('default', { html: false, linkify: false });
reader.inline.ruler.before('escape', 'backslash_n', (state, silent) => {
  if (state.src.charCodeAt(state.pos) !== 0x5c || state.src[state.pos + 1] !== 'n') return false;
  if (!silent) state.push('hardbreak', 'br', 0);
  state.pos += 2;
  return true;
});

const OPENING: Record<string, Mark> = { strong_open: 'strong', em_open: 'em', s_open: 'strike' };

/**
 * The spans a CommonMark reader such as the server's sees in inline Markdown. Anything the note
 * format does not have (underline, an image) shows as its token name in angle brackets, so that
 * it never equals our spans.
 */
export function commonMarkSpans(markdown: string): readonly Span[] {
  const tokens = reader.parseInline(markdown, {})[0]?.children ?? [];
  const out: Span[] = [];
  const marks: Mark[] = [];
  let href: string | null = null;
  const push = (text: string, extra: Mark[] = []) =>
    out.push({ text, marks: canonicalMarks([...marks, ...extra]), href });
  for (const token of tokens) {
    switch (token.type) {
      case 'text':
        push(token.content);
        break;
      case 'hardbreak':
      case 'softbreak':
        push('\n');
        break;
      case 'code_inline':
        push(token.content, ['code']);
        break;
      case 'link_open':
        href = token.attrGet('href') as string | null;
        break;
      case 'link_close':
        href = null;
        break;
      case 'strong_open':
      case 'em_open':
      case 's_open':
        if (token.markup === '__') push('<underline>');
        marks.push(OPENING[token.type] as Mark);
        break;
      case 'strong_close':
      case 'em_close':
      case 's_close':
        marks.pop();
        break;
      default:
        push(`<${token.type}>`);
    }
  }
  return normalizeSpans(out);
}

/** A link target as the server's reader gives it back. */
export const commonMarkTarget = (href: string): string => reader.normalizeLink(href);
