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
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { basename } from 'node:path';
import { Builder, type WebDriver } from 'selenium-webdriver';
import { median } from './measure';
import { startDevserver, type Devserver } from '../tests/devserver';
import { freePort } from '../tests/system/tarnApp';

// After the module: run.mjs takes the argument before these.
const [runs, tarn, bare, dist] = process.argv.slice(3) as [string, string, string, string];

const USER = 'ada@example.com';
const LIST_SHOWN_MARK = 'tarn:todo-list-shown';
/** How long the server holds documents.info back during measured starts. */
const SLOW_SERVER_MS = 8000;
const LIMIT_MS = 60_000;

const TODO_TEXT = [
  '## Current',
  '',
  ...Array.from({ length: 30 }, (_, index) => `- [ ] task number ${index + 1}`),
  '',
  '## Recent completed',
  '',
  ...Array.from({ length: 20 }, (_, index) => `- [x] done number ${index + 1}`),
].join('\n');

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor<T>(
  check: () => T | null | undefined | false | Promise<T | null | undefined | false>,
  what: string,
  limitMs = LIMIT_MS,
): Promise<T> {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value !== null && value !== undefined && value !== false) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await pause(100);
  }
}

// --- The server --------------------------------------------------------------------------------

/** One API call that must succeed: its decoded answer. */
async function apiCall(server: Devserver, method: string, body: unknown, token: string) {
  const answer = await server.api(method, body, token);
  if (answer.status < 200 || answer.status > 299) {
    throw new Error(`/api/${method}: ${answer.status} ${JSON.stringify(answer.body)}`);
  }
  return answer.body as { data: { id: string } };
}

/** A signed-in user as tarn keeps it: the token set in the Secret Service. */
async function signIn(server: Devserver): Promise<string> {
  const tokens = (await server.admin('tokens', { user: USER })) as {
    access_token: string;
    refresh_token: string;
    expires_in?: number;
  };
  const tokenSet = {
    access_token: tokens.access_token,
    refresh_token: tokens.refresh_token,
    expires_at: Math.floor(Date.now() / 1000) + Number(tokens.expires_in ?? 3600),
  };
  execFileSync(
    'secret-tool',
    ['store', '--label=Tarn (Outline)', 'service', 'tarn-desktop', 'account', 'outline-oauth'],
    { input: JSON.stringify(tokenSet) },
  );
  return tokens.access_token;
}

/** The personal collection and a to-do document with some tasks, as tarn would find them. */
async function preparePersonalSpace(server: Devserver, token: string) {
  const collection = await apiCall(server, 'collections.create', { name: 'Tarn' }, token);
  await apiCall(
    server,
    'documents.create',
    { title: 'Tasks', text: TODO_TEXT, collectionId: collection.data.id, publish: true },
    token,
  );
}

// --- Processes and clocks ----------------------------------------------------------------------

const CLOCK_TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

function children(pid: number): number[] {
  const found: number[] = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const text = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
    if (text) found.push(...text.split(' ').map(Number));
  }
  return found;
}

function findProcess(root: number, name: string): number | null {
  for (const pid of children(root)) {
    if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === name) return pid;
    const deeper = findProcess(pid, name);
    if (deeper) return deeper;
  }
  return null;
}

/** When the process started, in milliseconds since the epoch (to the clock tick, 10 ms). */
function processStartMs(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // The command name may hold spaces; the fields after its closing parenthesis do not.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  const bootMs = Date.now() - uptimeSeconds * 1000;
  return bootMs + (startTicks * 1000) / CLOCK_TICKS_PER_SECOND;
}

// --- One start of each program -----------------------------------------------------------------

/**
 * One start of a program under WebKitWebDriver: milliseconds from its process start to its page
 * load and, when `mark` is given, to that user-timing mark.
 */
interface DrivenStart {
  binary: string;
  args: string[];
  env: NodeJS.ProcessEnv;
  browserName: string;
  mark?: string;
}

interface Times {
  loadedMs: number;
  shownMs: number | null;
}

async function startDriven({ binary, args, env, browserName, mark }: DrivenStart): Promise<Times> {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env,
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  const server = `http://127.0.0.1:${port}`;
  await waitFor(
    () =>
      fetch(`${server}/status`).then(
        (answer) => answer.ok,
        () => false,
      ),
    'WebKitWebDriver',
  );
  let session: WebDriver | null = null;
  try {
    session = await new Builder()
      .usingServer(server)
      .withCapabilities({
        browserName,
        'webkitgtk:browserOptions': { binary, args },
      })
      .build();
    // The kernel keeps the first 15 bytes of a command name.
    const name = basename(binary).slice(0, 15);
    const pid = await waitFor(() => findProcess(driver.pid!, name), `the ${name} process`);
    const startedMs = processStartMs(pid);
    const times = await waitFor(
      () =>
        session!.executeScript<Times | null>(
          `const shown = arguments[0] ? performance.getEntriesByName(arguments[0])[0] : null;
           const [load] = performance.getEntriesByType('navigation');
           if ((arguments[0] && !shown) || !load || !load.loadEventEnd) return null;
           return { shownMs: shown ? performance.timeOrigin + shown.startTime : null,
                    loadedMs: performance.timeOrigin + load.loadEventEnd };`,
          mark ?? null,
        ),
      mark ? 'the to-do list' : 'the page load',
    );
    return {
      loadedMs: times.loadedMs - startedMs,
      shownMs: times.shownMs === null ? null : times.shownMs - startedMs,
    };
  } finally {
    // Give the device storage time to reach the disk before the window closes.
    await pause(1500);
    await session?.quit().catch(() => undefined);
    driver.kill('SIGTERM');
    await new Promise<void>((done) =>
      driver.exitCode === null ? driver.once('exit', () => done()) : done(),
    );
  }
}

/** tarn, signed in, until its list is on screen. */
const startTarn = (env: NodeJS.ProcessEnv) =>
  startDriven({
    binary: tarn,
    args: ['--automation'],
    env,
    browserName: 'Tarn',
    mark: LIST_SHOWN_MARK,
  });

/** The bare window started the same way, so the driver's own cost falls on both sides. */
const startBareDriven = () =>
  startDriven({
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
    const env = {
      ...process.env,
      OUTLINE_URL: server.url,
      OUTLINE_DOC_ID: '',
      TARN_RICH_API_URL: '',
    };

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
  } finally {
    await server.stop();
  }
}
