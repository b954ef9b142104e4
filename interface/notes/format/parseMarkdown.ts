import { readLineGroups, sourceLines } from './lineRules';
import type { InlineElement } from './parseInline';
import { parseInline } from './parseInline';

/** A block as the display reader shows it. */
export type DisplayBlock =
  | { readonly type: 'code'; readonly lang: string | null; readonly text: string }
  | { readonly type: 'rule' }
  | { readonly type: 'heading'; readonly level: number; readonly children: InlineElement[] }
  | { readonly type: 'image'; readonly alt: string; readonly src: string }
  | { readonly type: 'table'; readonly header: string[]; readonly rows: string[][] }
  | { readonly type: 'quote'; readonly children: InlineElement[] }
  | {
      readonly type: 'listItem';
      readonly ordered: boolean;
      readonly depth: number;
      readonly checked: boolean | null;
      /** The number as written for a numbered item, the empty string for a bullet. */
      readonly marker: string;
      readonly children: InlineElement[];
    }
  | { readonly type: 'paragraph'; readonly children: InlineElement[] };

/**
 * Reads Markdown for display by the same line rules as the block reader, with inline content
 * read into elements, images and tables taken apart, and paragraph lines joined as one text.
 */
export function parseMarkdown(markdown: string): DisplayBlock[] {
  const blocks: DisplayBlock[] = [];
  let paragraph: string[] = [];
  const flush = () => {
    if (paragraph.length === 0) return;
    let joined = paragraph[0] as string;
    for (let i = 1; i < paragraph.length; i++) {
      joined += (joined.endsWith('\\') ? '\n' : ' ') + (paragraph[i] as string);
    }
    blocks.push({ type: 'paragraph', children: parseInline(joined) });
    paragraph = [];
  };
  for (const group of readLineGroups(sourceLines(markdown))) {
    if (group.kind === 'line') {
      paragraph.push(group.line.trim());
      continue;
    }
    flush();
    switch (group.kind) {
      case 'fence':
        blocks.push({ type: 'code', lang: group.lang, text: group.lines.join('\n') });
        break;
      case 'break':
        blocks.push({ type: 'rule' });
        break;
      case 'heading':
        blocks.push({ type: 'heading', level: group.level, children: parseInline(group.text) });
        break;
      case 'image':
        blocks.push({ type: 'image', alt: group.alt, src: group.src });
        break;
      case 'table': {
        const [header = '', , ...rows] = group.lines;
        blocks.push({ type: 'table', header: tableCells(header), rows: rows.map(tableCells) });
        break;
      }
      case 'quote':
        blocks.push({ type: 'quote', children: parseInline(group.contents.join(' ')) });
        break;
      case 'item':
        blocks.push({
          type: 'listItem',
          ordered: group.ordered,
          depth: group.depth,
          checked: group.checked,
          marker: group.number,
          children: parseInline(group.text),
        });
        break;
    }
  }
  flush();
  return blocks;
}

/** The cells of a table line: outer bars and the whitespace beyond them removed, cells trimmed. */
function tableCells(line: string): string[] {
  let inner = line.trimStart();
  if (inner.startsWith('|')) inner = inner.slice(1);
  inner = inner.trimEnd();
  if (inner.endsWith('|')) inner = inner.slice(0, -1);
  return inner.split('|').map((cell) => cell.trim());
}
