// Test support: a model of how the Outline server rewrites the Markdown it stores, covering
// the rewrites measured against a running server that can reach a to-do document. It handles
// documents made of headings, bullet and task lists, blank lines and paragraphs, and throws on
// anything whose rewrite was not measured, so a test never rests on a guess.

const HEADING = /^(#{1,6})[ \t]+(.*)$/;
const LIST_ITEM = /^([ \t]*)[-*+][ \t]+(.*)$/;
const TASK_CONTENT = /^\[([ xX])\](?:[ \t]+(.*))?$/;

/** Reads inline Markdown the way the server does and writes it in the server's form. */
export function canonicalInline(text: string): string {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const char = text[i]!;
    const next = text[i + 1];
    if (char === '\\' && next === 'n') {
      out += '\\n'; // a hard line break, written back as it came
      i++;
    } else if (char === '\\' && next !== undefined && /[!-/:-@[-`{-~]/.test(next)) {
      out += next === '\\' ? '\\\\' : next; // an escaped character becomes that character
      i++;
    } else if (text.startsWith('&amp;', i)) {
      out += '&';
      i += 4;
    } else {
      out += char === '\\' ? '\\\\' : char; // every literal backslash is escaped
    }
  }
  return out.replace(/^[ \t]+|[ \t]+$/g, '');
}

type Block = { kind: 'heading' | 'list' | 'paragraph'; lines: string[] };

/** The item lines of a list, each with the lines that continue it joined on. */
function joinedItems(lines: string[]): string[] {
  const items: string[] = [];
  for (const line of lines) {
    if (LIST_ITEM.test(line) || items.length === 0) items.push(line);
    else items[items.length - 1] = joinLines(items[items.length - 1]!, line);
  }
  return items;
}

function canonicalList(lines: string[]): string[] {
  const joined = joinedItems(lines);
  const items = joined.map((line) => LIST_ITEM.exec(line)!);
  const tasks = items.map((item) => TASK_CONTENT.exec(item[2]!));
  const taskList = tasks[0] !== null;
  return items.map((item, i) => {
    // The first item sits at the top level; later indented items are nested and keep theirs.
    const indent = i === 0 ? '' : item[1]!;
    const task = tasks[i];
    if (!taskList) {
      if (task) throw new Error(`a task after a plain bullet was not measured: ${joined[i]}`);
      return `${indent}* ${canonicalInline(item[2]!)}`;
    }
    const text = canonicalInline(task ? (task[2] ?? '') : item[2]!);
    if (text === '') {
      if (joined.length > 1) throw new Error(`an empty task inside a list was not measured`);
      return '* [ ]';
    }
    return `${indent}- [${task?.[1]?.toLowerCase() === 'x' ? 'x' : ' '}] ${text}`;
  });
}

/**
 * Two lines of one paragraph or list item as one: a line break inside a paragraph becomes a
 * space, unless two spaces ended the first line, which makes it a hard break ("\n").
 */
function joinLines(first: string, next: string): string {
  const hard = / {2,}$/.test(first);
  return `${first.trimEnd()}${hard ? '\\n' : ' '}${next.trimStart()}`;
}

function canonicalBlock({ kind, lines }: Block): string[] {
  if (kind === 'heading') {
    const [, marks, title] = HEADING.exec(lines[0]!)!;
    return [`${marks} ${canonicalInline(title!)}`];
  }
  if (kind === 'list') return canonicalList(lines);
  return [canonicalInline(lines.reduce(joinLines))];
}

/** The text the server returns after storing `text`. */
export function outlineCanonical(text: string): string {
  const blocks: Block[] = [];
  let open: Block | undefined;
  // A list goes on across blank lines while its items keep the same bullet; it is always tight.
  let pausedList: Block | undefined;
  const bullet = (line: string) => line.trimStart()[0];
  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    if (line.trim() === '') {
      if (open?.kind === 'list') pausedList = open;
      open = undefined;
      continue;
    }
    const resumed = pausedList;
    pausedList = undefined;
    if (HEADING.test(line)) {
      blocks.push({ kind: 'heading', lines: [line] });
      open = undefined;
    } else if (LIST_ITEM.test(line)) {
      if (resumed && bullet(resumed.lines[0]!) === bullet(line)) open = resumed;
      if (open?.kind !== 'list') blocks.push((open = { kind: 'list', lines: [] }));
      open.lines.push(line);
    } else if (open?.kind === 'list') {
      open.lines.push(line); // read as a continuation of the item above it
    } else {
      if (!open) blocks.push((open = { kind: 'paragraph', lines: [] }));
      open.lines.push(line);
    }
  }
  // Blocks are separated by exactly one blank line; the final line feed is dropped.
  return blocks.map((block) => canonicalBlock(block).join('\n')).join('\n\n');
}
