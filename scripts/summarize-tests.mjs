#!/usr/bin/env node
// Totals the JUnit reports of every test layer into the one summary line CI reads.
// Usage: summarize-tests.mjs RESULTS_DIR LAYER...  (a layer whose report is missing counts as failed)
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [dir, ...layers] = process.argv.slice(2);
let passed = 0;
let failed = 0;
let skipped = 0;

const testcase = /<testcase\b[^>]*?(?:\/>|>([\s\S]*?)<\/testcase>)/g;

for (const layer of layers) {
  const file = join(dir, `${layer}.xml`);
  if (!existsSync(file)) {
    console.log(`[${layer}] no report: the layer did not run to the end`);
    failed += 1;
    continue;
  }
  const counts = { passed: 0, failed: 0, skipped: 0 };
  for (const match of readFileSync(file, 'utf8').matchAll(testcase)) {
    const body = match[1] ?? '';
    const head = match[0].slice(0, match[0].indexOf('>'));
    if (/<(failure|error)\b/.test(body)) counts.failed += 1;
    else if (/<skipped\b/.test(body) || /status="(notrun|disabled)"/.test(head)) counts.skipped += 1;
    else counts.passed += 1;
  }
  console.log(`[${layer}] ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped`);
  passed += counts.passed;
  failed += counts.failed;
  skipped += counts.skipped;
}

console.log(`${passed} passed, ${failed} failed` + (skipped ? `, ${skipped} skipped` : ''));
process.exitCode = failed ? 1 : 0;
