import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { createInterface } from 'node:readline';

// The local Outline-compatible server, started on a free loopback port with everything in memory,
// for the real-browser and the full-system tests. Its fault-injection and token helpers are
// reached through the admin token it prints at start.

export interface DevserverOptions {
  /** Approve every sign-in at once as this user instead of showing the consent page. */
  autoApprove?: string;
  /** Further flags, e.g. `--token-lifetime 60`. */
  args?: string[];
  /** Keep the data in this directory instead of in memory, so that it outlives a crash. */
  dataDir?: string;
  /** A fixed port (default: a free one), so that a relaunch answers at the same address. */
  port?: number;
}

export interface Devserver {
  url: string;
  clientId: string;
  redirectUri: string;
  adminToken: string;
  /** One call of the admin endpoint (`faults/offline`, `tokens`, …); its JSON answer. */
  admin(path: string, body?: unknown): Promise<unknown>;
  /** One API call with `token`: status and decoded body. */
  /** A `token` of null is sent as such, as a page without a sign-in would. */
  api(
    method: string,
    body: unknown,
    token: string | null,
  ): Promise<{ status: number; body: unknown }>;
  /** Every line the server has written to standard output and standard error, in order. */
  output: string[];
  /** An access token for `user` (e-mail or id), minted without the browser flow. */
  mintToken(user: string): Promise<string>;
  /** How many times documents.update succeeded for the document `id` since the server began. */
  writesOf(id: string): Promise<number>;
  /** Ends the server with SIGKILL, as a crash would. */
  crash(): Promise<void>;
  /** Starts it again with the same flags, port and admin token (after `crash` or `stop`). */
  relaunch(): Promise<void>;
  stop(): Promise<void>;
}

const DEFAULT_BINARY = resolve(import.meta.dirname, '../../build/devserver/outline-devserver');

/** The devserver executable: $TARN_DEVSERVER, else the default build's. */
export function devserverBinary(): string {
  return process.env.TARN_DEVSERVER || DEFAULT_BINARY;
}

/** Starts the devserver with the demo teams and users and waits until it is ready. */
export async function startDevserver(options: DevserverOptions = {}): Promise<Devserver> {
  const binary = devserverBinary();
  if (!existsSync(binary)) {
    throw new Error(`outline-devserver not found at ${binary}; build it or set TARN_DEVSERVER`);
  }
  const storage = options.dataDir ? ['--data-dir', options.dataDir] : ['--memory'];
  const args = [...storage, '--seed', 'demo'];
  if (options.autoApprove) args.push('--auto-approve', options.autoApprove);
  args.push(...(options.args ?? []));
  const fields = new Map<string, string>();
  // Everything the devserver prints, over every launch; standard error still reaches the test's own.
  const output: string[] = [];
  let child: ChildProcess;
  let exited: Promise<void> = Promise.resolve();
  // A relaunch comes back at the port and with the admin token of the first start.
  const launch = async (port: number | string, more: string[] = []) => {
    const started = spawn(binary, ['--port', String(port), ...args, ...more], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    child = started;
    exited = new Promise<void>((done) => started.once('exit', () => done()));
    const lines = createInterface({ input: started.stdout! });
    lines.on('line', (line) => output.push(line));
    createInterface({ input: started.stderr! }).on('line', (line) => {
      output.push(line);
      process.stderr.write(`${line}\n`);
    });
    await new Promise<void>((ready, fail) => {
      started.once('exit', (code) => fail(new Error(`outline-devserver exited with ${code}`)));
      lines.on('line', (line) => {
        if (line === 'ready') ready();
        const match = /^(\w+): (.*)$/.exec(line);
        if (match) fields.set(match[1]!, match[2]!);
      });
    });
  };
  await launch(options.port ?? 0);

  const url = fields.get('url')!;
  const adminToken = fields.get('admin_token')!;
  const admin = async (path: string, body?: unknown) => {
    const answer = await fetch(new URL(`/__admin/${path}`, url), {
      method: 'POST',
      headers: { authorization: `Bearer ${adminToken}`, 'content-type': 'application/json' },
      body: JSON.stringify(body ?? {}),
    });
    const decoded = (await answer.json()) as unknown;
    if (!answer.ok) throw new Error(`admin ${path}: ${answer.status} ${JSON.stringify(decoded)}`);
    return decoded;
  };
  const api = async (method: string, body: unknown, token: string | null) => {
    const answer = await fetch(new URL(`/api/${method}`, url), {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
      body: JSON.stringify(body ?? {}),
    });
    const text = await answer.text();
    return { status: answer.status, body: text ? (JSON.parse(text) as unknown) : null };
  };
  return {
    url,
    clientId: fields.get('client_id')!,
    redirectUri: fields.get('redirect_uri')!,
    adminToken,
    admin,
    api,
    output,
    writesOf: async (id) => {
      const answer = await fetch(new URL('/__admin/writes', url), {
        headers: { authorization: `Bearer ${adminToken}` },
      });
      const counts = ((await answer.json()) as { writes: Record<string, number> }).writes;
      return counts[id] ?? 0;
    },
    crash: async () => {
      if (child.exitCode === null) child.kill('SIGKILL');
      await exited;
    },
    relaunch: () => launch(new URL(url).port, ['--admin-token', adminToken]),
    mintToken: async (user) => {
      const minted = (await admin('tokens', { user })) as { access_token?: string };
      if (!minted.access_token) throw new Error(`no token minted: ${JSON.stringify(minted)}`);
      return minted.access_token;
    },
    stop: async () => {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
    },
  };
}

/** The Markdown the server holds for a document, read with `token`. */
export async function storedText(
  server: Devserver,
  token: string | null,
  id: string,
): Promise<string> {
  const answer = await server.api('documents.info', { id }, token);
  if (answer.status !== 200) throw new Error(`documents.info ${answer.status}`);
  return (answer.body as { data: { text: string } }).data.text;
}

/** Replaces a document's text on the server, as another device would. */
export async function writeOnServer(
  server: Devserver,
  token: string | null,
  id: string,
  text: string,
): Promise<void> {
  const answer = await server.api('documents.update', { id, text }, token);
  if (answer.status !== 200) throw new Error(`documents.update ${answer.status}`);
}
