// Prints the to-do format benchmark as ratios against the split + join baseline of the same
// run, with the goals: read + write of 10,000 lines under 5 ms and within 10 times the
// baseline; operations linear in size (twice the lines, about twice the time).
import { readFileSync } from 'node:fs';
import { argv, stdout } from 'node:process';

const BASELINE = 'split + join (baseline)';
const READ_WRITE = 'parseTodoDoc + serializeTodoDoc';

const groups = new Map(
  JSON.parse(readFileSync(argv[2], 'utf8')).files.flatMap((file) =>
    file.groups.map((group) => [
      group.fullName.split(' > ').at(-1),
      new Map(group.benchmarks.map((b) => [b.name, b.median])),
    ]),
  ),
);

function group(name) {
  const found = groups.get(name);
  if (!found) throw new Error(`the benchmark output has no group "${name}"`);
  return found;
}

const ms = (value) => `${value.toFixed(value < 0.01 ? 4 : 3)} ms`;
const times = (value) => `${value.toFixed(2)}×`;
const line = (...cells) => stdout.write(`${cells.join('  ')}\n`);

const readWrite = group('read + write, 10,000 lines');
const base = readWrite.get(BASELINE);
line('Medians; ratios against a split + join of the same text in the same run.');
line('');
line('read + write, 10,000 lines');
line(`  ${BASELINE.padEnd(34)}${ms(base)}`);
for (const [name, median] of readWrite) {
  if (name !== BASELINE)
    line(`  ${name.padEnd(34)}${ms(median).padEnd(12)}${times(median / base)}`);
}
const rw = readWrite.get(READ_WRITE);
line(
  `  goal under 5 ms: ${rw < 5 ? 'met' : 'missed'}; goal within 10× the baseline: ${rw / base <= 10 ? 'met' : 'missed'}`,
);

const at10 = group('operations, 10,000 lines');
const at20 = group('operations, 20,000 lines');
const growthOfBase = at20.get(BASELINE) / at10.get(BASELINE);
line('');
line(
  'operations: median at 10,000 lines, ratio to the baseline, growth from 10,000 to 20,000 lines',
);
line(
  `  ${BASELINE.padEnd(34)}${ms(at10.get(BASELINE)).padEnd(12)}${''.padEnd(9)}${times(growthOfBase)}`,
);
const rows = [[READ_WRITE, rw], ...[...at10].filter(([name]) => name !== BASELINE)];
for (const [name, median] of rows) {
  const growth = at20.get(name) / median;
  // Twice the size should take at most about twice the time, or the baseline's own growth.
  const linear = growth <= 1.5 * Math.max(2, growthOfBase);
  line(
    `  ${name.padEnd(34)}${ms(median).padEnd(12)}${times(median / at10.get(BASELINE)).padEnd(9)}${times(growth).padEnd(8)}${linear ? 'linear' : 'NOT linear'}`,
  );
}
