// Drives the real `tarn` executable through WebKitWebDriver: starts it (with environment overrides
// and its own data, state and config directories), collects its standard-error lines, runs scripts in its page, calls
// bridge commands, takes screenshots, restarts it on the same data, and stops or kills it.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { Builder, type WebDriver } from 'selenium-webdriver';

const here = import.meta.dirname;

/** The tarn executable: $TARN_BINARY, else the default build's. */
export const TARN_BINARY = process.env.TARN_BINARY ?? resolve(here, '../../../build/host/tarn');

/** The answer of one bridge call as the page saw it. */
export type BridgeOutcome = { ok: true; value: unknown } | { ok: false; error: unknown };

export interface TarnOptions {
  /** Variables added to (or, as undefined, removed from) the environment of tarn. */
  env?: Record<string, string | undefined>;
  /** The XDG data home holding tarn's website data; a fresh temporary one when absent. */
  dataHome?: string;
  /** The executable to start instead of TARN_BINARY (an installed copy, say). */
  binary?: string;
  /** Arguments after "--automation", such as a link to open. */
  args?: string[];
}

const LINE_WAIT_MS = 20_000;

export async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => done(port));
    });
  });
}

async function waitUntil(check: () => Promise<boolean> | boolean, limitMs: number, what: string) {
  const end = Date.now() + limitMs;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** The process id of a child of `parent` whose command name is `name`, if there is one. */
function childNamed(parent: number, name: string): number | undefined {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat: string;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    // "pid (comm) state ppid …"; the name may hold spaces and parentheses, so split at the last ")".
    const close = stat.lastIndexOf(')');
    const comm = stat.slice(stat.indexOf('(') + 1, close);
    const ppid = Number(stat.slice(close + 2).split(' ')[1]);
    if (ppid === parent && comm === name) return Number(entry);
  }
  return undefined;
}

function isAlive(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

/**
 * The tarn processes of this test run's D-Bus session (other runs on the machine have their own),
 * zombies left out.
 */
export function tarnProcessesInSession(): number[] {
  const bus = process.env.DBUS_SESSION_BUS_ADDRESS;
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) !== 'tarn') continue;
      const environ = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
      if (!environ.includes(`DBUS_SESSION_BUS_ADDRESS=${bus}`)) continue;
      if (isAlive(Number(entry))) found.push(Number(entry));
    } catch {
      continue; // gone meanwhile, or not ours to read
    }
  }
  return found;
}

export function temporaryDirectory(prefix: string): string {
  return mkdtempSync(join(process.env.TARN_SYSTEM_TMP ?? tmpdir(), prefix));
}

export class TarnApp {
  /** Standard-error lines of tarn (and its driver), in order. */
  readonly lines: string[] = [];
  readonly dataHome: string;
  /** The XDG state and config homes of this app (window state, settings file), kept on restart. */
  readonly stateHome = temporaryDirectory('tarn-state-');
  readonly configHome = temporaryDirectory('tarn-config-');
  readonly binary: string;
  private args: string[];
  private readonly env: Record<string, string | undefined>;
  private driverProcess: ChildProcess | null = null;
  private session: WebDriver | null = null;
  private readonly pending = { out: '', err: '' };

  private constructor(options: TarnOptions) {
    this.dataHome = options.dataHome ?? temporaryDirectory('tarn-data-');
    this.env = options.env ?? {};
    this.binary = options.binary ?? TARN_BINARY;
    this.args = options.args ?? [];
  }

  static async start(options: TarnOptions = {}): Promise<TarnApp> {
    const app = new TarnApp(options);
    await app.launch();
    return app;
  }

  get driver(): WebDriver {
    if (!this.session) throw new Error('tarn is not running');
    return this.session;
  }

  /** Waits for a standard-error line that matches, seen since `from` (an index into `lines`). */
  async waitForLine(match: RegExp | string, from = 0, limitMs = LINE_WAIT_MS): Promise<string> {
    const test = (line: string) => (typeof match === 'string' ? line === match : match.test(line));
    let found: string | undefined;
    await waitUntil(
      () => (found = this.lines.slice(from).find(test)) !== undefined,
      limitMs,
      `a line matching ${match} (seen: ${JSON.stringify(this.lines.slice(from))})`,
    );
    return found as string;
  }

  /** Runs a synchronous script in the page and returns its value. */
  async execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.driver.executeScript(script, ...args)) as T;
  }

  /** Calls a bridge command from the page, as the interface does. */
  async invoke(name: string, args?: Record<string, unknown>): Promise<BridgeOutcome> {
    return (await this.driver.executeAsyncScript(
      `const [name, args, done] = arguments;
       window.__TARN__.core.invoke(name, args === null ? undefined : args).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error }),
       );`,
      name,
      args ?? null,
    )) as BridgeOutcome;
  }

  /** Saves a PNG of the window's page to `file`. */
  async screenshot(file: string): Promise<void> {
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, Buffer.from(await this.driver.takeScreenshot(), 'base64'));
  }

  /**
   * Ends tarn with SIGKILL, as a crash or `kill -9` would: nothing of it runs after the signal.
   * The driver goes too; `restart` starts both again on the same data.
   */
  async kill(): Promise<void> {
    const driver = this.driverProcess;
    const pid = driver?.pid === undefined ? undefined : childNamed(driver.pid, 'tarn');
    if (pid === undefined) throw new Error(`no tarn process under WebKitWebDriver`);
    process.kill(pid, 'SIGKILL');
    await waitUntil(() => !isAlive(pid), 5000, `tarn (pid ${pid}) to end`);
    this.session = null;
    await this.stop();
  }

  /** Stops tarn and starts it again with the same environment and data (and other arguments). */
  async restart({ args }: { args?: string[] } = {}): Promise<void> {
    await this.stop();
    if (args) this.args = args;
    await this.launch();
  }

  /** The environment tarn runs in; another start of tarn in it joins this one. */
  environment(): Record<string, string> {
    const env: Record<string, string> = {};
    for (const [name, value] of Object.entries({
      ...process.env,
      XDG_DATA_HOME: this.dataHome,
      XDG_STATE_HOME: this.stateHome,
      XDG_CONFIG_HOME: this.configHome,
      ...this.env,
    })) {
      if (value !== undefined) env[name] = value;
    }
    return env;
  }

  /** Ends the session (which closes tarn's window) and the driver. */
  async stop(): Promise<void> {
    const session = this.session;
    this.session = null;
    if (session) await session.quit().catch(() => undefined);
    const driver = this.driverProcess;
    this.driverProcess = null;
    if (driver && driver.exitCode === null) {
      const exited = new Promise((r) => driver.once('exit', r));
      driver.kill('SIGTERM');
      await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
      if (driver.exitCode === null) driver.kill('SIGKILL');
    }
  }

  private async launch(): Promise<void> {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: this.environment(),
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.driverProcess = driver;
    driver.stdout?.on('data', (chunk: Buffer) => this.collect('out', chunk));
    driver.stderr?.on('data', (chunk: Buffer) => this.collect('err', chunk));

    const server = `http://127.0.0.1:${port}`;
    await waitUntil(
      async () => {
        if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${this.lines}`);
        return fetch(`${server}/status`).then(
          (r) => r.ok,
          () => false,
        );
      },
      10_000,
      'WebKitWebDriver',
    );
    this.session = await new Builder()
      .usingServer(server)
      .withCapabilities({
        browserName: 'Tarn',
        'webkitgtk:browserOptions': { binary: this.binary, args: ['--automation', ...this.args] },
      })
      .build();
  }

  private collect(stream: 'out' | 'err', chunk: Buffer) {
    const parts = (this.pending[stream] + chunk.toString('utf8')).split('\n');
    this.pending[stream] = parts.pop() ?? '';
    this.lines.push(...parts);
  }
}
