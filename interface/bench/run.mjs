// Runs a TypeScript benchmark module in Node: Vite's module runner compiles it, and its `main`
// runs at full speed like any other code. Usage: node bench/run.mjs bench/todoFormat.ts
import { resolve } from 'node:path';
import { argv, exit, stderr } from 'node:process';
import { runnerImport } from 'vite';

if (!argv[2]) {
  stderr.write('usage: node bench/run.mjs <benchmark module>\n');
  exit(2);
}
const { module } = await runnerImport(resolve(argv[2]), { configFile: false, logLevel: 'error' });
await module.main();
