// Cold start to the to-do list: how long tarn takes from its process start until the list is on
// screen from the device copy, against the time a bare WebKitGTK window of the same size takes
// to load the same built interface (host/bench/bare_window.cpp). All starts alternate run by run.
//
// tarn runs signed in (a token set in the Secret Service), against the local Outline-compatible
// server, with its personal space and to-do document already on the device from a first,
// unmeasured start. The server holds every documents.info answer back for a few seconds, so the
// list that appears can only be the device copy. tarn is started through WebKitWebDriver only to
// read the page's "tarn:todo-list-shown" user-timing mark afterwards; the time is the mark's
// wall-clock time minus the process start time from /proc. Starting under the driver costs time
// of its own (the automation session is set up before the page loads), so the ratio is taken
// against the bare window started the same way and timed the same way, to its page's load
// event; the bare window started directly is measured too, to show what the driver adds.
//
// Usage (inside Xvfb and a D-Bus session with an unlocked keyring; see listStartup.sh):
//   TARN_DEVSERVER=… node bench/run.mjs bench/listStartup.ts RUNS TARN BARE_WINDOW DIST
import { spawn } from 'node:child_process';
import {
  LIST_SHOWN_MARK,
  pageTimes,
  preparePersonalSpace,
  signIn,
  startDriven,
  tarnEnvironment,
  type DrivenStart,
} from './drivenApp';
import { median } from './measure';
import { startDevserver } from '../tests/devserver';
import { benchLine } from './benchLine';

// After the module: run.mjs takes the argument before these.
const [runs, tarn, bare, dist] = process.argv.slice(3) as [string, string, string, string];

/** How long the server holds documents.info back during measured starts. */
const SLOW_SERVER_MS = 8000;
const LIMIT_MS = 60_000;

interface Times {
  loadedMs: number;
  shownMs: number | null;
}

/**
 * One start of a program under WebKitWebDriver: milliseconds from its process start to its page
 * load and, when `mark` is given, to that user-timing mark.
 */
async function timedStart(start: DrivenStart, mark?: string): Promise<Times> {
  const driven = await startDriven(start);
  try {
    const times = await pageTimes(driven.session, mark ?? null);
    return {
      loadedMs: times.loadedMs - driven.startedMs,
      shownMs: times.shownMs === null ? null : times.shownMs - driven.startedMs,
    };
  } finally {
    await driven.close();
  }
}

/** tarn, signed in, until its list is on screen. */
const startTarn = (env: NodeJS.ProcessEnv) =>
  timedStart({ binary: tarn, args: ['--automation'], env, browserName: 'Tarn' }, LIST_SHOWN_MARK);

/** The bare window started the same way, so the driver's own cost falls on both sides. */
const startBareDriven = () =>
  timedStart({
    binary: bare,
    args: [dist, '--automation'],
    env: process.env,
    browserName: 'BareWindow',
  });

/** The bare window started directly: milliseconds from spawn to its "[page:Finished]" line. */
function startBare(): Promise<{ loadedMs: number }> {
  return new Promise((done, fail) => {
    const started = process.hrtime.bigint();
    const child = spawn(bare, [dist], { stdio: ['ignore', 'ignore', 'pipe'] });
    let text = '';
    const limit = setTimeout(() => fail(new Error('bare window: no page load')), LIMIT_MS);
    child.stderr.on('data', (chunk: Buffer) => {
      text += chunk;
      if (!text.includes('[page:Finished]')) return;
      const loadedMs = Number(process.hrtime.bigint() - started) / 1e6;
      text = '';
      clearTimeout(limit);
      child.once('exit', () => done({ loadedMs }));
      child.kill('SIGTERM');
    });
  });
}

// --- The measurement ---------------------------------------------------------------------------

export async function main(): Promise<void> {
  const server = await startDevserver();
  try {
    const token = await signIn(server);
    await preparePersonalSpace(server, token);
    const env = tarnEnvironment(server);

    // The first start finds the personal space and keeps the user and the document on the device;
    // it also warms the file cache for both programs alike.
    await startTarn(env);
    await startBare();
    await startBareDriven();

    await server.admin('faults/latency', { method: 'documents.info', ms: SLOW_SERVER_MS });
    const samples = {
      tarn: [] as { loadedMs: number; shownMs: number }[],
      bare: [] as { loadedMs: number }[],
      bareDriven: [] as { loadedMs: number }[],
    };
    for (let run = 0; run < Number(runs); run += 1) {
      samples.bare.push(await startBare());
      samples.bareDriven.push(await startBareDriven());
      const { loadedMs, shownMs } = await startTarn(env);
      if (shownMs === null || shownMs >= SLOW_SERVER_MS) {
        throw new Error(`the list took ${shownMs} ms: it may not have come from the device`);
      }
      samples.tarn.push({ loadedMs, shownMs });
    }

    const medianOf = <F extends string>(list: Record<F, number>[], field: F) =>
      median(list.map((sample) => sample[field]));
    const bareLoaded = medianOf(samples.bare, 'loadedMs');
    const bareDrivenLoaded = medianOf(samples.bareDriven, 'loadedMs');
    const tarnLoaded = medianOf(samples.tarn, 'loadedMs');
    const tarnShown = medianOf(samples.tarn, 'shownMs');
    const ms = (value: number) => `${value.toFixed(0)} ms`;
    const ratio = (value: number, base: number) => `${(value / base).toFixed(2)}x`;
    console.log(`runs: ${runs} each, medians`);
    console.log(`bare window started directly, start to page loaded: ${ms(bareLoaded)}`);
    console.log(
      `bare window under WebKitWebDriver, start to page loaded: ${ms(bareDrivenLoaded)} ` +
        `(${ratio(bareDrivenLoaded, bareLoaded)} the direct start)`,
    );
    console.log(
      `tarn under WebKitWebDriver, start to page loaded: ${ms(tarnLoaded)} ` +
        `(${ratio(tarnLoaded, bareDrivenLoaded)})`,
    );
    console.log(
      `tarn under WebKitWebDriver, start to the to-do list shown from the device copy: ` +
        `${ms(tarnShown)} (${ratio(tarnShown, bareDrivenLoaded)} the bare window's page load ` +
        `under the driver; ${ratio(tarnShown, bareLoaded)} its direct start)`,
    );
    benchLine({
      bench: 'first list frame',
      what: 'start to the to-do list shown from the device copy',
      figure: ms(tarnShown),
      baseline: `bare window's page load under the driver ${ms(bareDrivenLoaded)}`,
      ratio: tarnShown / bareDrivenLoaded,
      goal: 'at most 1.3',
      met: tarnShown / bareDrivenLoaded <= 1.3,
    });
  } finally {
    await server.stop();
  }
}
