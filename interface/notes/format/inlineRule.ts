import type { Mark, Span } from './span';
import { sliceSpans, textOf } from './span';
import { replaceRange, toggleMark } from './spanEdits';

const RULES: readonly (readonly [string, Mark])[] = [
  ['**', 'strong'],
  ['~~', 'strike'],
  ['`', 'code'],
  ['*', 'em'],
  ['_', 'em'],
];

/**
 * Turns a just-typed closing delimiter before the caret into a mark over the text since its
 * opening delimiter, removing both; null when no delimiter applies.
 */
export function applyInlineRule(
  spans: readonly Span[],
  caret: number,
): { spans: readonly Span[]; caret: number } | null {
  const text = textOf(spans);
  for (const [delimiter, mark] of RULES) {
    const length = delimiter.length;
    const close = caret - length;
    if (close <= length || text.slice(close, caret) !== delimiter) continue;
    if (sliceSpans(spans, close, caret).some((span) => span.marks.includes('code'))) continue;
    const open = text.lastIndexOf(delimiter, close - length);
    if (open < 0) continue;
    if (length === 1 && (text[open - 1] === delimiter || text[close - 1] === delimiter)) continue;
    if (delimiter === '_' && /[A-Za-z0-9]/.test(text[open - 1] ?? '')) continue;
    const content = text.slice(open + length, close);
    if (content === '' || /^\s|\s$/.test(content)) continue;
    const inside = sliceSpans(spans, open + length, close);
    if (inside.every((span) => span.marks.includes(mark))) continue;
    const withoutClose = replaceRange(spans, close, caret, '');
    const withoutOpen = replaceRange(withoutClose, open, open + length, '');
    const end = open + content.length;
    return { spans: toggleMark(withoutOpen, { start: open, end }, mark), caret: end };
  }
  return null;
}
