// Throughput of the note block format on large notes, as ratios against markdown-it (a
// well-known Markdown parser) parsing the same text in the same run. Goal: reading and writing
// a 5,000-block note at least 3 times faster than markdown-it's parse alone. Two notes: a mix of
// every kind of block, and plain prose paragraphs, where markdown-it has least to do.
// Run with `npm run bench:notes`.
import MarkdownIt from 'markdown-it';
import { timeCases } from './measure';
import { parseNoteBlocks } from '../notes/format/parseNoteBlocks';
import { serializeNoteBlocks } from '../notes/format/serializeNoteBlocks';
import { benchLine } from './benchLine';

const BLOCKS = 5_000;

/** One section of the mixed note: prose, lists, quotes, code, a table, an image and a rule. */
function mixedSection(s: number): string[] {
  return [
    `## Section ${s}: **plans** and _notes_`,
    `Some prose for section ${s} with a [link](https://example.com/${s}), \`inline code\`\nand a second line ~~struck~~ through.`,
    `- first point of ${s}\n- second point, with *emphasis*\n  - a nested point\n  - [ ] a task to do\n  - [x] a task done`,
    '1. step one\n2. step two\n3. step three',
    `> A quoted remark about section ${s}\n> that runs over two lines.`,
    `\`\`\`ts\nconst value = compute(${s});\nif (value > 0) {\n  print(value);\n}\n\`\`\``,
    `| name | value |\n|---|--:|\n| a${s} | ${s} |\n| b${s} | ${s * 2} |`,
    `![diagram ${s}](/api/attachments.redirect?id=${s})`,
    '---',
  ];
}

function proseParagraph(s: number): string[] {
  return [
    `Paragraph ${s} of plain prose, a sentence or two of ordinary words\nwritten over two lines.`,
  ];
}

/** A note of exactly `count` blocks made of repeated parts, as the writer puts it. */
function note(count: number, part: (s: number) => string[]): string {
  const parts: string[] = [];
  for (let s = 0; parts.length < count; s++) parts.push(...part(s));
  const blocks = parseNoteBlocks(parts.join('\n\n')).slice(0, count);
  const text = serializeNoteBlocks(blocks);
  if (parseNoteBlocks(text).length !== count)
    throw new Error(`the note does not have ${count} blocks`);
  return text;
}

const ms = (value: number) => `${value.toFixed(3)} ms`;
const times = (value: number) => `${value.toFixed(2)}×`;

export function main(): void {
  const notes = [
    { label: 'mixed', text: note(BLOCKS, mixedSection) },
    { label: 'prose', text: note(BLOCKS, proseParagraph) },
  ];
  const markdownIt = new MarkdownIt();
  // Long turns: the first call after the collection that starts each turn is several times
  // slower for markdown-it, whose calls take tens of milliseconds; in short turns that call would
  // be most of its samples and flatter the ratios.
  const median = timeCases(
    notes.flatMap(({ label, text }) => {
      const blocks = parseNoteBlocks(text);
      return [
        { name: `${label} markdown-it parse`, run: () => markdownIt.parse(text, {}) },
        { name: `${label} read + write`, run: () => serializeNoteBlocks(parseNoteBlocks(text)) },
        { name: `${label} read`, run: () => parseNoteBlocks(text) },
        { name: `${label} write`, run: () => serializeNoteBlocks(blocks) },
      ];
    }),
    { rounds: 5, turnMs: 800, warmUpMs: 1000 },
  );
  const at = (name: string) => median.get(name) as number;

  console.log(`Note format, ${BLOCKS} blocks; median time per call.`);
  console.log('Speed-up: markdown-it parse time of the same note divided by the case time.');
  for (const { label, text } of notes) {
    console.log(`\n${label} note: ${text.length} characters, ${text.split('\n').length} lines`);
    const baseline = at(`${label} markdown-it parse`);
    for (const name of ['markdown-it parse', 'read + write', 'read', 'write']) {
      const time = at(`${label} ${name}`);
      console.log(`  ${name.padEnd(20)}${ms(time).padEnd(14)}${times(baseline / time)}`);
    }
  }
  const slowest = Math.min(
    ...notes.map(({ label }) => at(`${label} markdown-it parse`) / at(`${label} read + write`)),
  );
  console.log(
    `\nGoal read + write at least 3× faster than markdown-it parse: ${slowest >= 3 ? 'met' : 'missed'} (lowest ${times(slowest)}).`,
  );
  for (const { label } of notes) {
    const time = at(`${label} read + write`);
    const baseline = at(`${label} markdown-it parse`);
    benchLine({
      bench: 'formats',
      what: `note of ${BLOCKS} blocks (${label}), read + write`,
      figure: ms(time),
      baseline: `markdown-it parse ${ms(baseline)}`,
      ratio: time / baseline,
      goal: 'at most 0.33',
      met: baseline / time >= 3,
    });
  }
}
