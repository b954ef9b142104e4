import type { Block, ListBlock } from './block';
import { nextBlockId } from './blockId';
import { readLineGroups, sourceLines } from './lineRules';

type Mutable<T> = { -readonly [K in keyof T]: T[K] };

/**
 * Reads a note body into blocks. Ordinary lines gather into paragraphs until a blank line or a
 * line of another kind; every other rule gives one block. Ids are fresh on every call.
 */
export function parseNoteBlocks(markdown: string): Block[] {
  const blocks: Block[] = [];
  let paragraph: string[] = [];
  let blank = false;
  const flush = () => {
    if (paragraph.length > 0) {
      blocks.push({ id: nextBlockId(), type: 'paragraph', text: paragraph.join('\n') });
      paragraph = [];
    }
  };
  for (const group of readLineGroups(sourceLines(markdown))) {
    if (group.kind === 'blank') {
      flush();
      blank = true;
      continue;
    }
    if (group.kind === 'line') {
      paragraph.push(group.line);
      blank = false;
      continue;
    }
    flush();
    switch (group.kind) {
      case 'fence':
        blocks.push({
          id: nextBlockId(),
          type: 'code',
          lang: group.lang,
          text: group.lines.join('\n'),
        });
        break;
      case 'break':
        blocks.push({ id: nextBlockId(), type: 'rule', text: '' });
        break;
      case 'heading':
        blocks.push({ id: nextBlockId(), type: 'heading', level: group.level, text: group.text });
        break;
      case 'image':
        blocks.push({ id: nextBlockId(), type: 'raw', text: group.line });
        break;
      case 'table':
        blocks.push({ id: nextBlockId(), type: 'raw', text: group.lines.join('\n') });
        break;
      case 'quote':
        blocks.push({ id: nextBlockId(), type: 'quote', text: group.contents.join('\n') });
        break;
      case 'item': {
        const item: Mutable<ListBlock> = {
          id: nextBlockId(),
          type: 'list',
          text: group.text,
          ordered: group.ordered,
          depth: group.depth,
          checked: group.checked,
        };
        if (group.bullet !== null) item.marker = group.bullet;
        if (group.hardBreak !== '') item.hardBreak = group.hardBreak;
        if (blank && blocks[blocks.length - 1]?.type === 'list') item.spaced = true;
        blocks.push(item);
        break;
      }
    }
    blank = false;
  }
  flush();
  return blocks;
}
