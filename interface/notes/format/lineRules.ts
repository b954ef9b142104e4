// The line rules of a note body, shared by the block reader and the display reader: each line is
// classified by the first rule that applies, and a fence, table or quote takes the lines that
// belong to it. Whitespace is the Unicode white space that \s and trim() know.

import type { BulletMarker } from './block';

/** A list item line taken apart. */
export interface ItemLine {
  readonly kind: 'item';
  readonly ordered: boolean;
  readonly depth: number;
  readonly checked: boolean | null;
  /** The bullet character, or null for a numbered item. */
  readonly bullet: BulletMarker | null;
  /** The digits of a numbered item as written, or the empty string for a bullet. */
  readonly number: string;
  /** What follows the marker and task box, without the trailing backslash. */
  readonly text: string;
  /** The trailing backslash and the whitespace before it, or the empty string. */
  readonly hardBreak: string;
}

/** One line or a run of lines as the line rules see it, in source order. */
export type LineGroup =
  | { readonly kind: 'blank' }
  | { readonly kind: 'fence'; readonly lang: string | null; readonly lines: readonly string[] }
  | { readonly kind: 'break' }
  | { readonly kind: 'heading'; readonly level: number; readonly text: string }
  | { readonly kind: 'image'; readonly line: string; readonly alt: string; readonly src: string }
  | { readonly kind: 'table'; readonly lines: readonly string[] }
  | { readonly kind: 'quote'; readonly contents: readonly string[] }
  | ItemLine
  | { readonly kind: 'line'; readonly line: string };

const BREAK = /^\s{0,3}([-*_])(?:\s*\1){2,}\s*$/;
const HEADING = /^(#{1,6})\s+([^]*)$/;
const IMAGE_LINE = /^\s*!\[([^\]]*)\]\(([^)\s]*)(?:\s+"[^"]*")?\)\s*$/;
const QUOTE = /^\s{0,3}>\s?([^]*)$/;
const ITEM = /^(\s*)([-*+]|(\d+)[.)])\s+([^]*)$/;
const TASK_BOX = /^\[([ xX])\]\s+([^]*)$/;
const SEPARATOR_CHARS = /^[\s:|-]*$/;

const BLANK: LineGroup = { kind: 'blank' };
const BREAK_LINE: LineGroup = { kind: 'break' };

/** Splits a body into lines after turning every carriage return into a line feed. */
export function sourceLines(markdown: string): string[] {
  const unified = markdown.includes('\r') ? markdown.replace(/\r\n?/g, '\n') : markdown;
  return unified.split('\n');
}

/** Reads the lines into groups by the line rules. */
export function readLineGroups(lines: readonly string[]): LineGroup[] {
  const groups: LineGroup[] = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i] as string;
    const indent = line.search(/\S/);
    if (indent < 0) {
      groups.push(BLANK);
      i += 1;
      continue;
    }
    const first = line[indent];
    if (indent <= 3 && (first === '`' || first === '~')) {
      const fence = fenceOpening(line);
      if (fence) {
        const collected: string[] = [];
        i += 1;
        while (i < lines.length && !closesFence(lines[i] as string, fence)) {
          collected.push(lines[i] as string);
          i += 1;
        }
        i += 1; // the closing line, when there is one, is not kept
        groups.push({ kind: 'fence', lang: fence.lang, lines: collected });
        continue;
      }
    }
    if (indent <= 3 && (first === '-' || first === '*' || first === '_') && BREAK.test(line)) {
      groups.push(BREAK_LINE);
      i += 1;
      continue;
    }
    if (indent === 0 && first === '#') {
      const heading = HEADING.exec(line);
      if (heading) {
        groups.push({
          kind: 'heading',
          level: (heading[1] as string).length,
          text: heading[2] as string,
        });
        i += 1;
        continue;
      }
    }
    if (first === '!') {
      const image = IMAGE_LINE.exec(line);
      if (image) {
        groups.push({ kind: 'image', line, alt: image[1] as string, src: image[2] as string });
        i += 1;
        continue;
      }
    }
    if (first === '|' && isTableRow(line) && i + 1 < lines.length) {
      if (isSeparatorLine(lines[i + 1] as string)) {
        const rows = [line, lines[i + 1] as string];
        i += 2;
        while (i < lines.length && isTableRow(lines[i] as string)) {
          rows.push(lines[i] as string);
          i += 1;
        }
        groups.push({ kind: 'table', lines: rows });
        continue;
      }
    }
    if (indent <= 3 && first === '>') {
      const contents: string[] = [];
      let quote = QUOTE.exec(line);
      while (quote) {
        contents.push(quote[1] as string);
        i += 1;
        quote = i < lines.length ? QUOTE.exec(lines[i] as string) : null;
      }
      groups.push({ kind: 'quote', contents });
      continue;
    }
    const item = itemLine(line);
    groups.push(item ?? { kind: 'line', line });
    i += 1;
  }
  return groups;
}

interface FenceOpening {
  readonly char: '`' | '~';
  readonly length: number;
  readonly lang: string | null;
}

/** An opening fence: up to three whitespace, three or more backticks or tildes, one word at most. */
function fenceOpening(line: string): FenceOpening | null {
  const start = line.search(/\S/);
  if (start < 0 || start > 3) return null;
  const char = line[start];
  if (char !== '`' && char !== '~') return null;
  let end = start;
  while (line[end] === char) end += 1;
  if (end - start < 3) return null;
  const info = line.slice(end).trim();
  if (/\s/.test(info)) return null;
  return { char, length: end - start, lang: info === '' ? null : info };
}

/**
 * A line that would close a fence of this character: up to three whitespace, three or more fence
 * characters and trailing whitespace; the length of the run, or 0 when it is no such line.
 */
export function closingRun(line: string, char: '`' | '~'): number {
  const start = line.search(/\S/);
  if (start < 0 || start > 3 || line[start] !== char) return 0;
  let end = start;
  while (line[end] === char) end += 1;
  if (end - start < 3 || /\S/.test(line.slice(end))) return 0;
  return end - start;
}

// A backtick fence closes only on a run at least as long as its own, so that a writer can enclose
// text holding shorter runs; a tilde fence closes on any run of three or more.
function closesFence(line: string, fence: FenceOpening): boolean {
  const run = closingRun(line, fence.char);
  return run > 0 && (fence.char === '~' || run >= fence.length);
}

/** Optional whitespace, a bar, at least one character, a bar, optional whitespace. */
function isTableRow(line: string): boolean {
  const trimmed = line.trim();
  return trimmed.length >= 3 && trimmed[0] === '|' && trimmed[trimmed.length - 1] === '|';
}

// Whitespace, colons, bars and hyphens only, with a bar after at least one of them; the same set
// of lines as "optional whitespace, optional bar, one or more of the set, a bar, any of the set",
// checked without a backtracking expression.
function isSeparatorLine(line: string): boolean {
  return line.indexOf('|', 1) > 0 && SEPARATOR_CHARS.test(line);
}

function itemLine(line: string): ItemLine | null {
  const match = ITEM.exec(line);
  if (!match) return null;
  const indent = match[1] as string;
  const digits = match[3];
  let rest = match[4] as string;
  let checked: boolean | null = null;
  const box = TASK_BOX.exec(rest);
  if (box) {
    checked = box[1] !== ' ';
    rest = box[2] as string;
  }
  let hardBreak = '';
  if (rest.endsWith('\\')) {
    let cut = rest.length - 1;
    while (cut > 0 && /\s/.test(rest[cut - 1] as string)) cut -= 1;
    hardBreak = rest.slice(cut);
    rest = rest.slice(0, cut);
  }
  return {
    kind: 'item',
    ordered: digits !== undefined,
    depth: Math.floor(indentWidth(indent) / 2),
    checked,
    bullet: digits === undefined ? (match[2] as BulletMarker) : null,
    number: digits ?? '',
    text: rest,
    hardBreak,
  };
}

/** Indent width with a tab counted as two characters. */
function indentWidth(indent: string): number {
  let width = 0;
  for (const char of indent) width += char === '\t' ? 2 : 1;
  return width;
}
