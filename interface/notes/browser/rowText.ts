// How a row writes a document's icon, title and search snippet.

/** Outline's icon names (a plain word such as "collection"), as opposed to emoji. */
const ICON_NAME = /^[A-Za-z0-9_-]+$/;

/** The emoji of an icon, or the empty text for a missing or blank icon or an icon name. */
export function emojiIcon(icon: string | null | undefined): string {
  const trimmed = (icon ?? '').trim();
  if (trimmed === '' || ICON_NAME.test(trimmed)) return '';
  return trimmed;
}

/** The text preceded by the icon's emoji and a space, or the text alone. */
export function withEmoji(icon: string | null | undefined, text: string): string {
  const emoji = emojiIcon(icon);
  return emoji === '' ? text : `${emoji} ${text}`;
}

/** The snippet as plain text: every run from < to the next > removed, spaces collapsed. */
export function stripHighlight(text: string): string {
  return text
    .replace(/<[^>]*>/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

/** A stretch of a snippet, marked when the server highlighted it as a match. */
export interface SnippetRun {
  text: string;
  marked: boolean;
}

const MARK_OPEN = /^<b>$/i;
const MARK_CLOSE = /^<\/b>$/i;

/**
 * The snippet as runs of plain text, the stretches between <b> and </b> marked. Every other tag
 * is dropped as `stripHighlight` drops it, and the runs read together as its result.
 */
export function highlightRuns(context: string): SnippetRun[] {
  const characters: { char: string; marked: boolean }[] = [];
  let marked = false;
  let index = 0;
  while (index < context.length) {
    const char = context[index]!;
    const close = char === '<' ? context.indexOf('>', index) : -1;
    if (close >= 0) {
      const tag = context.slice(index, close + 1);
      if (MARK_OPEN.test(tag)) marked = true;
      else if (MARK_CLOSE.test(tag)) marked = false;
      index = close + 1;
      continue;
    }
    characters.push({ char, marked });
    index += 1;
  }
  const runs: SnippetRun[] = [];
  let previousSpace = true; // drops leading whitespace
  for (const { char, marked: inMark } of characters) {
    const space = /\s/.test(char);
    if (space && previousSpace) continue;
    previousSpace = space;
    const piece = space ? ' ' : char;
    const last = runs[runs.length - 1];
    if (last && last.marked === inMark) last.text += piece;
    else runs.push({ text: piece, marked: inMark });
  }
  // Trailing whitespace: at most one space, at the very end.
  const last = runs[runs.length - 1];
  if (last?.text.endsWith(' ')) {
    last.text = last.text.slice(0, -1);
    if (last.text === '') runs.pop();
  }
  return runs;
}
