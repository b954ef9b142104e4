import type { Block, ListBlock } from './block';

const TASK = /^(?:[-*+] )?\[([ xX]?)\] /;
const HEADING = /^(#{1,6}) /;
const BULLET = /^[-*+] /;
const NUMBERED = /^\d+[.)] /;
const QUOTE = /^> /;
const CODE = /^(?:```|~~~)(\w*)$/;
const RULE = /^(?:---|\*\*\*|___)$/;

/** A block changed by a typing shortcut, and how many leading characters the shortcut took. */
export interface InputRuleResult {
  readonly block: Block;
  readonly consumed: number;
}

/**
 * Turns a typed prefix into a block kind, keeping the block's id: a task box makes a task item
 * (also of a list item), and outside list items hashes make a heading, a bullet or number a
 * list item, > a quote, a fence line a code block and three dashes, asterisks or underscores a
 * rule. Null when no shortcut applies; code, raw and rule blocks have none.
 */
export function applyInputRule(block: Block, text: string): InputRuleResult | null {
  if (block.type === 'code' || block.type === 'raw' || block.type === 'rule') return null;
  const { id } = block;
  const task = TASK.exec(text);
  if (task) {
    const consumed = task[0].length;
    const checked = task[1] === 'x' || task[1] === 'X';
    return { block: taskItem(block, text.slice(consumed), checked), consumed };
  }
  if (block.type === 'list') return null;
  const heading = HEADING.exec(text);
  if (heading) {
    const consumed = heading[0].length;
    return {
      block: {
        id,
        type: 'heading',
        level: (heading[1] as string).length,
        text: text.slice(consumed),
      },
      consumed,
    };
  }
  const bullet = BULLET.exec(text);
  const item = bullet ?? NUMBERED.exec(text);
  if (item) {
    const consumed = item[0].length;
    return {
      block: {
        id,
        type: 'list',
        text: text.slice(consumed),
        ordered: !bullet,
        depth: 0,
        checked: null,
      },
      consumed,
    };
  }
  if (block.type !== 'quote' && QUOTE.test(text)) {
    return { block: { id, type: 'quote', text: text.slice(2) }, consumed: 2 };
  }
  const code = CODE.exec(text);
  if (code) {
    return { block: { id, type: 'code', lang: code[1] || null, text: '' }, consumed: text.length };
  }
  if (RULE.test(text)) return { block: { id, type: 'rule', text: '' }, consumed: text.length };
  return null;
}

// A bullet task item; a list item that gets a box keeps its depth, the blank line before it and
// its trailing backslash, and loses its bullet character and numbering.
function taskItem(block: Block, text: string, checked: boolean): ListBlock {
  if (block.type !== 'list') {
    return { id: block.id, type: 'list', text, ordered: false, depth: 0, checked };
  }
  const { marker: _marker, ...kept } = block;
  return { ...kept, text, ordered: false, checked };
}
