// What the benchmarks that start the real tarn share: a signed-in user kept in the Secret
// Service, a personal space with a to-do document on the local Outline-compatible server, and
// one start of a program under WebKitWebDriver timed from its process start.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { basename } from 'node:path';
import { Builder, type WebDriver } from 'selenium-webdriver';
import type { Devserver } from '../tests/devserver';
import { freePort } from '../tests/system/tarnApp';

export const USER = 'ada@example.com';
/** The page's user-timing mark for the first frame with the to-do list. */
export const LIST_SHOWN_MARK = 'tarn:todo-list-shown';
const LIMIT_MS = 60_000;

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
async function apiCall(server: Devserver, method: string, body: unknown, token: string) {
  const answer = await server.api(method, body, token);
  if (answer.status < 200 || answer.status > 299) {
    throw new Error(`/api/${method}: ${answer.status} ${JSON.stringify(answer.body)}`);
  }
  return answer.body as { data: { id: string } };
}

/** The token set tarn keeps for a user of `server`, as the host stores it. */
export interface TokenSet {
  access_token: string;
  refresh_token: string;
  expires_at: number;
}

export async function tokensFor(server: Devserver): Promise<TokenSet> {
  const tokens = (await server.admin('tokens', { user: USER })) as {
    access_token: string;
    refresh_token: string;
    expires_in?: number;
  };
  return {
    access_token: tokens.access_token,
    refresh_token: tokens.refresh_token,
    expires_at: Math.floor(Date.now() / 1000) + Number(tokens.expires_in ?? 3600),
  };
}

/** Puts `tokens` in the Secret Service item tarn reads at start: the user is signed in. */
export function keepSignedIn(tokens: TokenSet): void {
  execFileSync(
    'secret-tool',
    ['store', '--label=Tarn (Outline)', 'service', 'tarn-desktop', 'account', 'outline-oauth'],
    { input: JSON.stringify(tokens) },
  );
}

/** The personal collection and a to-do document with `text`, as tarn would find them. */
export async function preparePersonalSpace(server: Devserver, token: string, text: string) {
  const collection = await apiCall(server, 'collections.create', { name: 'Tarn' }, token);
  await apiCall(
    server,
    'documents.create',
    { title: 'Tasks', text, collectionId: collection.data.id, publish: true },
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

// --- One start of a program --------------------------------------------------------------------

/** A program started under WebKitWebDriver. */
export interface DrivenStart {
  binary: string;
  args: string[];
  env: NodeJS.ProcessEnv;
  browserName: string;
  /** A user-timing mark to wait for as well as the page load. */
  mark?: string;
}

/** Milliseconds from the process start to the page load and, when asked for, to the mark. */
export interface Times {
  loadedMs: number;
  shownMs: number | null;
}

/** A started program with its driver session open, for more work in its page. */
export interface DrivenProgram {
  session: WebDriver;
  times: Times;
  close(): Promise<void>;
}

async function stopDriver(driver: ChildProcess): Promise<void> {
  driver.kill('SIGTERM');
  await new Promise<void>((done) =>
    driver.exitCode === null ? driver.once('exit', () => done()) : done(),
  );
}

/** Starts the program and waits for its page load (and mark); `close` ends both. */
export async function openDriven({
  binary,
  args,
  env,
  browserName,
  mark,
}: DrivenStart): Promise<DrivenProgram> {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env,
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  const server = `http://127.0.0.1:${port}`;
  let session: WebDriver | null = null;
  const close = async () => {
    // Give the device storage time to reach the disk before the window closes.
    await pause(1500);
    await session?.quit().catch(() => undefined);
    await stopDriver(driver);
  };
  try {
    await waitFor(
      () =>
        fetch(`${server}/status`).then(
          (answer) => answer.ok,
          () => false,
        ),
      'WebKitWebDriver',
    );
    session = await new Builder()
      .usingServer(server)
      .withCapabilities({ browserName, 'webkitgtk:browserOptions': { binary, args } })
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
      session,
      times: {
        loadedMs: times.loadedMs - startedMs,
        shownMs: times.shownMs === null ? null : times.shownMs - startedMs,
      },
      close,
    };
  } catch (failure) {
    await close();
    throw failure;
  }
}

/** One start of a program under WebKitWebDriver, closed again once timed. */
export async function startDriven(start: DrivenStart): Promise<Times> {
  const program = await openDriven(start);
  await program.close();
  return program.times;
}

/** tarn, signed in, under the driver until its list is on screen. */
export function tarnStart(binary: string, env: NodeJS.ProcessEnv): DrivenStart {
  return { binary, args: ['--automation'], env, browserName: 'Tarn', mark: LIST_SHOWN_MARK };
}
