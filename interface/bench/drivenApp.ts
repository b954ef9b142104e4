// What the start-up benchmarks share: a signed-in user kept in the Secret Service as tarn keeps
// it, the personal space on the server, and a program started under WebKitWebDriver with the
// time its process started, so marks in its page can be turned into times from that start.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { basename } from 'node:path';
import { Builder, type WebDriver } from 'selenium-webdriver';
import type { Devserver } from '../tests/devserver';
import { freePort } from '../tests/system/tarnApp';

export const USER = 'ada@example.com';
/** The user-timing mark the to-do screen sets on its first frame with the list. */
export const LIST_SHOWN_MARK = 'tarn:todo-list-shown';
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

export const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor<T>(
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
export async function apiCall(server: Devserver, method: string, body: unknown, token: string) {
  const answer = await server.api(method, body, token);
  if (answer.status < 200 || answer.status > 299) {
    throw new Error(`/api/${method}: ${answer.status} ${JSON.stringify(answer.body)}`);
  }
  return answer.body as { data: { id: string } };
}

/** A signed-in user as tarn keeps it: the token set in the Secret Service. */
export async function signIn(server: Devserver): Promise<string> {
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
export async function preparePersonalSpace(server: Devserver, token: string) {
  const collection = await apiCall(server, 'collections.create', { name: 'Tarn' }, token);
  await apiCall(
    server,
    'documents.create',
    { title: 'Tasks', text: TODO_TEXT, collectionId: collection.data.id, publish: true },
    token,
  );
}

/** The environment tarn runs in against `server`. */
export function tarnEnvironment(server: Devserver): NodeJS.ProcessEnv {
  return { ...process.env, OUTLINE_URL: server.url, OUTLINE_DOC_ID: '', TARN_RICH_API_URL: '' };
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

// --- A program under the driver ----------------------------------------------------------------

export interface DrivenStart {
  binary: string;
  args: string[];
  env: NodeJS.ProcessEnv;
  browserName: string;
}

/** A program running under WebKitWebDriver, and when its process started. */
export interface Driven {
  session: WebDriver;
  startedMs: number;
  /** Ends the session and the driver; the device storage gets time to reach the disk first. */
  close(): Promise<void>;
}

async function stopDriver(driver: ChildProcess): Promise<void> {
  driver.kill('SIGTERM');
  await new Promise<void>((done) =>
    driver.exitCode === null ? driver.once('exit', () => done()) : done(),
  );
}

export async function startDriven({
  binary,
  args,
  env,
  browserName,
}: DrivenStart): Promise<Driven> {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env,
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  const server = `http://127.0.0.1:${port}`;
  try {
    await waitFor(
      () =>
        fetch(`${server}/status`).then(
          (answer) => answer.ok,
          () => false,
        ),
      'WebKitWebDriver',
    );
    const session = await new Builder()
      .usingServer(server)
      .withCapabilities({ browserName, 'webkitgtk:browserOptions': { binary, args } })
      .build();
    // The kernel keeps the first 15 bytes of a command name.
    const name = basename(binary).slice(0, 15);
    const pid = await waitFor(() => findProcess(driver.pid!, name), `the ${name} process`);
    return {
      session,
      startedMs: processStartMs(pid),
      close: async () => {
        await pause(1500);
        await session.quit().catch(() => undefined);
        await stopDriver(driver);
      },
    };
  } catch (failure) {
    await stopDriver(driver);
    throw failure;
  }
}

export interface PageTimes {
  /** The page's load event, in milliseconds since the epoch. */
  loadedMs: number;
  /** The user-timing mark, in milliseconds since the epoch; null when none was asked for. */
  shownMs: number | null;
}

/** Waits for the page's load and, when given, the user-timing mark; their wall-clock times. */
export function pageTimes(session: WebDriver, mark: string | null): Promise<PageTimes> {
  return waitFor(
    () =>
      session.executeScript<PageTimes | null>(
        `const shown = arguments[0] ? performance.getEntriesByName(arguments[0])[0] : null;
         const [load] = performance.getEntriesByType('navigation');
         if ((arguments[0] && !shown) || !load || !load.loadEventEnd) return null;
         return { shownMs: shown ? performance.timeOrigin + shown.startTime : null,
                  loadedMs: performance.timeOrigin + load.loadEventEnd };`,
        mark,
      ),
    mark ? 'the to-do list' : 'the page load',
  );
}

/**
 * Starts tarn (`binary`) under the driver, waits for its to-do list and runs `measure` with the
 * time from the process start to the list's first frame; always closes it.
 */
export async function withTarn<T>(
  binary: string,
  env: NodeJS.ProcessEnv,
  measure: (session: WebDriver, todoShownMs: number) => Promise<T>,
): Promise<T> {
  const driven = await startDriven({ binary, args: ['--automation'], env, browserName: 'Tarn' });
  try {
    const { shownMs } = await pageTimes(driven.session, LIST_SHOWN_MARK);
    return await measure(driven.session, shownMs! - driven.startedMs);
  } finally {
    await driven.close();
  }
}
