import type { Block, BulletMarker, CodeBlock, ListBlock } from './block';
import { closingRun } from './lineRules';
import { listMarkers } from './listMarkers';
import { listNumbers } from './listNumbers';

/**
 * Writes blocks back to a note body: one blank line between blocks, none between two list items
 * unless the second is `spaced`, nothing before the first block or after the last.
 */
export function serializeNoteBlocks(blocks: readonly Block[]): string {
  const numbers = listNumbers(blocks);
  const markers = listMarkers(blocks);
  let out = '';
  for (let i = 0; i < blocks.length; i++) {
    const block = blocks[i] as Block;
    if (i > 0) {
      const previous = blocks[i - 1] as Block;
      const tight = previous.type === 'list' && block.type === 'list' && !block.spaced;
      out += tight ? '\n' : '\n\n';
    }
    out += writtenBlock(block, numbers[i] ?? null, markers[i] ?? null);
  }
  return out;
}

function writtenBlock(block: Block, number: number | null, marker: BulletMarker | null): string {
  switch (block.type) {
    case 'paragraph':
    case 'raw':
      return block.text;
    case 'heading':
      return `${'#'.repeat(block.level)} ${block.text}`;
    case 'quote':
      return block.text
        .split('\n')
        .map((line) => (line === '' ? '>' : `> ${line}`))
        .join('\n');
    case 'code':
      return writtenCode(block);
    case 'rule':
      return '---';
    case 'list':
      return writtenItem(block, number, marker);
  }
}

function writtenItem(item: ListBlock, number: number | null, bullet: BulletMarker | null): string {
  const marker = bullet ?? `${number ?? 1}.`;
  const box = item.checked === null ? '' : item.checked ? '[x] ' : '[ ] ';
  return `${'  '.repeat(item.depth)}${marker} ${box}${item.text}${item.hardBreak ?? ''}`;
}

function writtenCode(block: CodeBlock): string {
  const fence = codeFence(block.text);
  // An info word that starts with a backtick would lengthen the fence; a space keeps it apart.
  const info = block.lang?.startsWith('`') ? ` ${block.lang}` : (block.lang ?? '');
  return `${fence}${info}\n${block.text}\n${fence}`;
}

/**
 * Three backticks, unless a line of the text would close them: then one backtick more than the
 * longest such line, which the reader does not take as the closing line of a longer fence.
 */
export function codeFence(text: string): string {
  let longest = 0;
  if (text.includes('```')) {
    for (const line of text.split('\n')) longest = Math.max(longest, closingRun(line, '`'));
  }
  return '`'.repeat(longest === 0 ? 3 : longest + 1);
}
