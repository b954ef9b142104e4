// Gathers the "BENCH {json}" lines of benchmark logs into one Markdown table of ratios.
// Usage: node scripts/bench-table.mjs LOG…
import { readFileSync } from 'node:fs';

const rows = [];
for (const file of process.argv.slice(2)) {
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (!line.startsWith('BENCH ')) continue;
    try {
      rows.push(JSON.parse(line.slice(6)));
    } catch {
      rows.push({ bench: file, what: `unreadable line: ${line}`, figure: '-', baseline: '-', ratio: null, goal: '-', met: false });
    }
  }
}
const cell = (text) => String(text).replace(/\|/g, '\\|');
console.log('| benchmark | what | figure | baseline (same run) | ratio | goal | |');
console.log('|---|---|---|---|---|---|---|');
for (const row of rows) {
  const ratio = typeof row.ratio === 'number' ? `${row.ratio.toFixed(2)}×` : '';
  console.log(
    `| ${cell(row.bench)} | ${cell(row.what)} | ${cell(row.figure)} | ${cell(row.baseline)} | ${ratio} | ${cell(row.goal)} | ${row.met ? '' : '**missed**'} |`,
  );
}
const missed = rows.filter((row) => !row.met).length;
console.log(`\n${rows.length} figures, ${missed} missed`);
