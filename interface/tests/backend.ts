import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { createInterface } from 'node:readline';

// The companion backend next to a devserver, for the full-system tests: on a given loopback port
// (the devserver's webhook must know it before the backend starts), in memory, with the webhook
// secret the devserver signs its deliveries with. It can be stopped and started again on the same
// port, as a backend that goes away and comes back.

export interface BackendOptions {
  outlineUrl: string;
  port: number;
  webhookSecret: string;
}

export interface Backend {
  url: string;
  /** Standard-error lines of the backend (it runs with --verbose), across restarts. */
  lines: string[];
  stop(): Promise<void>;
  /** Ends it with SIGKILL, as a crash would. */
  crash(): Promise<void>;
  /** Starts it again after `stop` or `crash`, on the same port. */
  start(): Promise<void>;
}

const DEFAULT_BINARY = resolve(import.meta.dirname, '../../build/backend/tarn-backend');

/** The backend executable: $TARN_BACKEND, else the default build's. */
export function backendBinary(): string {
  return process.env.TARN_BACKEND || DEFAULT_BINARY;
}

export async function startBackend({
  outlineUrl,
  port,
  webhookSecret,
}: BackendOptions): Promise<Backend> {
  const binary = backendBinary();
  if (!existsSync(binary)) {
    throw new Error(`tarn-backend not found at ${binary}; build it or set TARN_BACKEND`);
  }
  const lines: string[] = [];
  let child: ChildProcess | null = null;
  let exited: Promise<void> = Promise.resolve();

  const start = async () => {
    const args = ['--port', String(port), '--outline-url', outlineUrl, '--verbose'];
    const started = spawn(binary, args, {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, TARN_WEBHOOK_SECRET: webhookSecret, TARN_REDIS_URL: '' },
    });
    child = started;
    exited = new Promise((done) => started.once('exit', () => done()));
    createInterface({ input: started.stderr! }).on('line', (line) => lines.push(line));
    await new Promise<void>((ready, fail) => {
      started.once('exit', (code) => fail(new Error(`tarn-backend exited with ${code}: ${lines}`)));
      createInterface({ input: started.stdout! }).on('line', (line) => {
        if (line === 'ready') ready();
      });
    });
  };

  await start();
  return {
    url: `http://127.0.0.1:${port}`,
    lines,
    start,
    stop: async () => {
      if (child && child.exitCode === null) child.kill('SIGTERM');
      await exited;
    },
    crash: async () => {
      if (child && child.exitCode === null) child.kill('SIGKILL');
      await exited;
    },
  };
}
