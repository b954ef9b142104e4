// Measures one program start: milliseconds until its "[page:Finished]" line, then the summed PSS
// (kB) of the process and its descendants once the page has settled. Alternates the two programs
// run by run, so drifts of the machine touch both alike. Usage: startup.mjs RUNS TARN BARE DIST
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';

const [runs, tarn, bare, dist] = process.argv.slice(2);
const SETTLE_MS = 2000;

function descendants(pid) {
  const found = [pid];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const children = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
    for (const child of children ? children.split(' ') : []) found.push(...descendants(Number(child)));
  }
  return found;
}

function pss(pid) {
  let total = 0;
  for (const member of descendants(pid)) {
    try {
      const rollup = readFileSync(`/proc/${member}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // a process that ended meanwhile
    }
  }
  return total;
}

function once(command, args) {
  return new Promise((done, fail) => {
    const started = process.hrtime.bigint();
    const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let text = '';
    let loadedMs = null;
    const limit = setTimeout(() => fail(new Error(`${command}: no page load in 60 s`)), 60_000);
    child.stderr.on('data', (chunk) => {
      text += chunk;
      if (loadedMs === null && text.includes('[page:Finished]')) {
        loadedMs = Number(process.hrtime.bigint() - started) / 1e6;
        setTimeout(() => {
          const memoryKb = pss(child.pid);
          clearTimeout(limit);
          child.once('exit', () => done({ loadedMs, memoryKb }));
          child.kill('SIGTERM');
        }, SETTLE_MS);
      }
    });
  });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const results = { tarn: [], bare: [] };
// A first, unmeasured start of each warms the file cache for both alike.
await once(bare, [dist]);
await once(tarn, []);
for (let run = 0; run < Number(runs); run += 1) {
  results.bare.push(await once(bare, [dist]));
  results.tarn.push(await once(tarn, []));
}

const summary = {};
for (const [name, samples] of Object.entries(results)) {
  summary[name] = {
    loadedMs: median(samples.map((s) => s.loadedMs)),
    memoryKb: median(samples.map((s) => s.memoryKb)),
  };
}
const ratio = (key) => (summary.tarn[key] / summary.bare[key]).toFixed(2);
console.log(`runs: ${runs} each, medians`);
console.log(
  `start to [page:Finished]: tarn ${summary.tarn.loadedMs.toFixed(0)} ms, bare window ${summary.bare.loadedMs.toFixed(0)} ms, ratio ${ratio('loadedMs')}x`,
);
console.log(
  `memory (PSS, all processes): tarn ${(summary.tarn.memoryKb / 1024).toFixed(1)} MiB, bare window ${(summary.bare.memoryKb / 1024).toFixed(1)} MiB, ratio ${ratio('memoryKb')}x`,
);
// The lines scripts/bench.sh gathers into its table.
for (const [key, what, unit, scale] of [
  ['loadedMs', 'start to [page:Finished]', 'ms', 1],
  ['memoryKb', 'memory after start (PSS, all processes)', 'MiB', 1024],
]) {
  const value = summary.tarn[key] / summary.bare[key];
  console.log(
    `BENCH ${JSON.stringify({
      bench: 'start and memory',
      what,
      figure: `${(summary.tarn[key] / scale).toFixed(1)} ${unit}`,
      baseline: `bare window ${(summary.bare[key] / scale).toFixed(1)} ${unit}`,
      ratio: value,
      goal: 'at most 1.25',
      met: value <= 1.25,
    })}`,
  );
}
