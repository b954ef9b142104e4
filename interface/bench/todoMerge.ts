// Cost of merging a local change of the to-do list into a copy changed elsewhere, as ratios
// against reading and writing the same document (parseTodoDoc + serializeTodoDoc), which every
// save does anyway. Sizes: about 2,000 tasks (2,200 lines), a year of use, and 10,000 lines.
// Run with `npm run bench:merge`.
import { outlineCanonical } from '../todo/testing/outlineCanonical';
import { mergeTodoText } from '../todo/todoMerge';
import { parseTodoDoc, serializeTodoDoc } from '../todo/todoText';
import { timeCases } from './measure';
import { largeTodoText } from './todoFormat';

/** The base, a local change and a change made elsewhere, far apart in the document. */
function fixture(lineCount: number) {
  const base = largeTodoText(lineCount);
  const local = base.replace('task 3.1 ', 'task 3.1 edited here ');
  const server = base
    .replace('task 1.2 ', 'task 1.2 edited there ')
    .replace('## Completati', '## Completati\n- [x] ticked there');
  return { base, local, server };
}

const BASELINE = 'parse + serialize';

function casesFor(lines: number) {
  const { base, local, server } = fixture(lines);
  // The base as a rewriting server returns the text this device sent: local edits on top of
  // the sent text must first be carried over onto it.
  const sent = serializeTodoDoc(parseTodoDoc(base.replace(/\n\n## /g, '\n## ')));
  const rewritten = { text: outlineCanonical(sent), sent };
  const localOnSent = sent.replace('task 3.1 ', 'task 3.1 edited here ');
  return [
    { name: `${BASELINE} ${lines}`, run: () => serializeTodoDoc(parseTodoDoc(local)) },
    { name: `merge ${lines}`, run: () => mergeTodoText({ text: base }, local, server) },
    {
      name: `merge over a rewriting ${lines}`,
      run: () => mergeTodoText(rewritten, localOnSent, rewritten.text),
    },
    { name: `merge without a base ${lines}`, run: () => mergeTodoText(null, local, server) },
  ];
}

const ms = (value: number) => `${value.toFixed(3)} ms`;

export function main(): void {
  const sizes = [2_200, 10_000];
  const median = new Map(sizes.flatMap((lines) => [...timeCases(casesFor(lines))]));
  console.log('To-do merge; median time per call, ratio against parse + serialize.');
  for (const lines of sizes) {
    const base = median.get(`${BASELINE} ${lines}`)!;
    for (const [name, time] of median) {
      if (!name.endsWith(` ${lines}`)) continue;
      console.log(`${name.padEnd(40)}${ms(time).padEnd(12)}${(time / base).toFixed(2)}×`);
    }
  }
}
