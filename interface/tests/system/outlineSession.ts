// The real tarn signed in to a local devserver: its environment, the browser sign-in, the Secret
// Service item the host keeps the tokens in, and the to-do document as the server stores it.
import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmodSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import type { TestContext } from 'vitest';
import { startBackend, type Backend } from '../backend';
import { startDevserver, type Devserver, type DevserverOptions } from '../devserver';
import { countOf, deviceStorage, element, press } from './appScreen';
import { freePort, TarnApp, temporaryDirectory, type TarnOptions } from './tarnApp';

const run = promisify(execFile);

export const ADA = 'ada@example.com';

/** The $BROWSER of these tests: completes the devserver's consent as $TARN_CONSENT_USER. */
export const CONSENT_BROWSER = resolve(import.meta.dirname, 'consentBrowser.sh');

/** A devserver with the companion backend next to it. */
export interface Servers extends Devserver {
  backend: Backend;
}

/**
 * Starts the devserver and the companion backend next to it: the devserver's webhook deliveries
 * go to the backend, signed with a secret the two share. `stop` stops both.
 */
export async function startServers(options: DevserverOptions = {}): Promise<Servers> {
  const port = await freePort();
  const webhookSecret = randomBytes(16).toString('hex');
  const webhook = [
    '--webhook',
    `http://127.0.0.1:${port}/tarn/webhook`,
    '--webhook-secret',
    webhookSecret,
  ];
  const server = await startDevserver({ ...options, args: [...(options.args ?? []), ...webhook] });
  try {
    const backend = await startBackend({ outlineUrl: server.url, port, webhookSecret });
    return {
      ...server,
      backend,
      stop: async () => {
        await backend.stop();
        await server.stop();
      },
    };
  } catch (failure) {
    await server.stop();
    throw failure;
  }
}

/**
 * A BROWSER command that records every address it is asked to open, one per line, and opens
 * none; with `signInAt` (a devserver's address), addresses there go to the consent browser.
 */
export function recordingBrowser({ signInAt }: { signInAt?: string } = {}): {
  command: string;
  opened: () => string[];
} {
  const dir = temporaryDirectory('tarn-browser-');
  const log = join(dir, 'opened');
  const command = join(dir, 'browser.sh');
  const signIn = signInAt
    ? `case "$1" in '${signInAt}'/*) exec '${CONSENT_BROWSER}' "$1" ;; esac\n`
    : '';
  writeFileSync(command, `#!/bin/sh\n${signIn}printf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(command, 0o755);
  return {
    command,
    opened: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}

export interface Look {
  /** "en" or "it": the locale tarn starts in (compiled under $LOCPATH by system.sh). */
  language?: 'en' | 'it';
  dark?: boolean;
}

/** The environment of a tarn that talks to `server` and signs in through the consent script. */
export function tarnEnvironment(
  server: Devserver,
  { language = 'en', dark = false }: Look = {},
): Record<string, string | undefined> {
  const locale = language === 'it' ? 'it_IT.UTF-8' : 'en_US.UTF-8';
  return {
    OUTLINE_URL: server.url,
    OUTLINE_CLIENT_ID: server.clientId,
    // Without a backend next to the server, an address where nothing listens.
    TARN_RICH_API_URL: 'backend' in server ? (server as Servers).backend.url : 'http://127.0.0.1:9',
    BROWSER: CONSENT_BROWSER,
    TARN_CONSENT_USER: ADA,
    LANG: locale,
    LC_ALL: locale,
    LANGUAGE: undefined,
    GTK_THEME: dark ? 'Adwaita:dark' : 'Adwaita',
  };
}

export interface StartOptions {
  look?: Look;
  /** The website data of an earlier start, to start again on it. */
  dataHome?: string;
  /** Further environment variables. */
  env?: Record<string, string | undefined>;
  /** Another tarn executable than TARN_BINARY. */
  binary?: string;
}

/** Starts tarn against `server`. */
export function startTarn(server: Devserver, { look, dataHome, env, binary }: StartOptions = {}) {
  const options: TarnOptions = { env: { ...tarnEnvironment(server, look), ...env } };
  if (dataHome) options.dataHome = dataHome;
  if (binary) options.binary = binary;
  return TarnApp.start(options);
}

/** Presses the sign-in button and waits for the to-do list. */
export async function signIn(app: TarnApp): Promise<void> {
  await press(app, 'button', 'Sign in with Outline');
  await element(app, 'button', 'Section Current');
}

/** Signs in again where the sign-in expired: the screens it covered come back as they were. */
export async function signInAgain(app: TarnApp): Promise<void> {
  await press(app, 'button', 'Sign in with Outline');
  await app.driver.wait(
    async () => (await countOf(app, 'button', 'Sign in with Outline')) === 0,
    15_000,
    'the sign-in screen stayed',
  );
}

/** The id of the user's to-do document, from the personal space the app keeps on the device. */
export async function todoDocumentId(app: TarnApp): Promise<string> {
  const storage = await deviceStorage(app);
  const key = Object.keys(storage).find((name) => name.startsWith('tarn.space.v2.'));
  if (!key) throw new Error(`no personal space on the device: ${Object.keys(storage)}`);
  return (JSON.parse(storage[key]!) as { todoDocId: string }).todoDocId;
}

const KEYRING_ITEM = ['service', 'tarn-desktop', 'account', 'outline-oauth'];

/** The secret of tarn's Secret Service item, or null when there is none. */
export async function keyringItem(): Promise<string | null> {
  try {
    return (await run('secret-tool', ['lookup', ...KEYRING_ITEM])).stdout;
  } catch (failure) {
    // secret-tool exits with 1 and prints nothing when no item matches.
    if ((failure as { code?: number; stdout?: string }).code === 1) return null;
    throw failure;
  }
}

/** Removes tarn's item, if there is one, so the next test starts signed out. */
export async function clearKeyring(): Promise<void> {
  try {
    await run('secret-tool', ['clear', ...KEYRING_ITEM]);
  } catch (failure) {
    // Exit status 1: there was no item to remove.
    if ((failure as { code?: number }).code !== 1) throw failure;
  }
}

/** Where screenshots go: $TARN_SCREENSHOTS (system.sh sets build/test-results/screenshots). */
export const SCREENSHOTS =
  process.env.TARN_SCREENSHOTS ??
  resolve(import.meta.dirname, '../../../build/test-results/screenshots');

/** After a failure: a screenshot of the window, and the page's text and tarn's last lines. */
export async function keepEvidence(app: TarnApp, testName: string): Promise<void> {
  const file = join(SCREENSHOTS, 'failed', `${testName.replace(/[^\w-]+/g, '-')}.png`);
  try {
    await app.screenshot(file);
    const text = await app.execute<string>('return document.body.innerText;');
    console.error(`[system] ${testName}: screenshot ${file}\n--- page ---\n${text}`);
  } catch (failure) {
    console.error(`[system] ${testName}: no screenshot (${String(failure)})`);
  }
  console.error(`--- tarn ---\n${app.lines.slice(-40).join('\n')}`);
}

/** The end of a test: evidence if it failed, then tarn and the server stop and the item goes. */
export async function endTest(context: TestContext, app: TarnApp | null, server: Devserver | null) {
  if (app && context.task.result?.state === 'fail') await keepEvidence(app, context.task.name);
  await app?.stop();
  await server?.stop();
  await clearKeyring();
}
