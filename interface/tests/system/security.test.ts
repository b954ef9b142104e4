// @vitest-environment node
// What the real tarn keeps to itself, each checked where it would break: the page never holds a
// token (not in its storage, cookies, IndexedDB, globals or document, nor in the website data on
// disk), no token reaches a log line (tarn's or the devserver's), and only web and mail addresses
// leave the app, however the page or the configuration tries.
import { chmodSync, existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { afterEach, describe, expect, it } from 'vitest';
import { startDevserver, type Devserver } from '../devserver';
import { element, press, pressKey, syncStatus } from './appScreen';
import { endTest, keyringItem, signIn, startTarn } from './outlineSession';
import { TarnApp, temporaryDirectory } from './tarnApp';

const START_PAGE = 'tarn-app://app/index.html';

let server: Devserver | null = null;
let app: TarnApp | null = null;

afterEach(async (context) => {
  await endTest(context, app, server);
  app = null;
  server = null;
});

// The devserver's secrets: access and refresh tokens, and authorisation codes.
const ANY_TOKEN = /ol_(at|rt|ac)_[0-9a-f]{8}/;

/** The tokens of the set the host keeps in the Secret Service now. */
async function heldTokens(): Promise<string[]> {
  const item = await keyringItem();
  if (!item) throw new Error('no token set in the keyring');
  const { access_token, refresh_token } = JSON.parse(item) as Record<string, string>;
  return [access_token!, refresh_token!];
}

// Runs in the page: everything the page could hand a token to, as one text: local and session
// storage, cookies, every IndexedDB record and key, the cache storage's addresses, the document,
// and every string reachable through the data properties of the global object (getters are not
// called; DOM nodes are left to the document's text).
const PAGE_CONTENTS = `
  const done = arguments[arguments.length - 1];
  const out = [];
  const request = (r) => new Promise((ok, fail) => { r.onsuccess = () => ok(r.result); r.onerror = () => fail(r.error); });
  (async () => {
    for (const store of [localStorage, sessionStorage]) {
      for (let i = 0; i < store.length; i++) out.push(store.key(i), store.getItem(store.key(i)));
    }
    out.push(document.cookie, document.documentElement.outerHTML);
    for (const { name } of await indexedDB.databases()) {
      const db = await request(indexedDB.open(name));
      for (const storeName of db.objectStoreNames) {
        const store = db.transaction(storeName, 'readonly').objectStore(storeName);
        out.push(JSON.stringify(await request(store.getAllKeys())), JSON.stringify(await request(store.getAll())));
      }
      db.close();
    }
    if (self.caches) {
      for (const name of await caches.keys()) {
        for (const entry of await (await caches.open(name)).keys()) out.push(entry.url);
      }
    }
    const seen = new Set();
    let budget = 300000;
    const walk = (value, depth) => {
      if (typeof value === 'string') return void out.push(value);
      if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return;
      if (seen.has(value) || depth > 6 || --budget < 0 || value instanceof Node) return;
      seen.add(value);
      let names = [];
      try { names = Reflect.ownKeys(value); } catch { return; }
      for (const name of names) {
        if (typeof name === 'string') out.push(name);
        let described;
        try { described = Object.getOwnPropertyDescriptor(value, name); } catch { continue; }
        if (described && 'value' in described) walk(described.value, depth + 1);
      }
    };
    walk(window, 0);
    done(out.join('\\n'));
  })().catch((failure) => done('SCAN FAILED: ' + failure));`;

async function expectNoTokenInPage(tarn: TarnApp, tokens: Iterable<string>): Promise<void> {
  const contents = await tarn.driver.executeAsyncScript<string>(PAGE_CONTENTS);
  expect(contents.startsWith('SCAN FAILED')).toBe(false);
  expect(contents).toContain('tarn.offline.'); // the scan did reach the page's own records
  for (const token of tokens) expect(contents).not.toContain(token);
  expect(contents).not.toMatch(ANY_TOKEN);
  const cookies = JSON.stringify(await tarn.driver.manage().getCookies());
  for (const token of tokens) expect(cookies).not.toContain(token);
}

/** Every file under `dir`, read as bytes. */
function filesUnder(dir: string): { file: string; bytes: Buffer }[] {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { recursive: true, encoding: 'utf8' })
    .map((name) => join(dir, name))
    .filter((file) => statSync(file).isFile())
    .map((file) => ({ file, bytes: readFileSync(file) }));
}

describe('tokens', () => {
  it('never reach the page, its data on disk or a log line: sign-in, refresh, restart, sign-out', async () => {
    // The consent page rather than auto-approval, and every request logged.
    server = await startDevserver({ args: ['--verbose', '--token-lifetime', '3600'] });
    const tarn = await startTarn(server);
    app = tarn;
    const seen = new Set<string>();

    await signIn(tarn);
    const signedIn = await heldTokens();
    signedIn.forEach((token) => seen.add(token));
    await expectNoTokenInPage(tarn, seen);

    // Every access token expires on the server: the next call is refused, the host refreshes
    // and stores a new set, and the page goes on as before.
    await server.admin('tokens/expire');
    await pressKey(tarn, Key.F5);
    await expect.poll(async () => (await heldTokens())[0]).not.toBe(signedIn[0]);
    (await heldTokens()).forEach((token) => seen.add(token));
    expect(seen.size).toBe(4);
    await expect.poll(() => syncStatus(tarn)).toBe('synced');
    await expectNoTokenInPage(tarn, seen);

    // A start that finds the session in the keyring.
    await tarn.restart();
    await element(tarn, 'button', 'Section Current');
    await expectNoTokenInPage(tarn, seen);

    await press(tarn, 'button', 'Account Ada Rossi, sign out');
    await element(tarn, 'dialog', 'Sign out of Tarn?');
    await press(tarn, 'button', 'Sign out', { within: 'dialog' });
    await element(tarn, 'button', 'Sign in with Outline');
    await tarn.stop();

    // The website data and state the app leaves on disk.
    const files = [tarn.dataHome, tarn.stateHome, tarn.configHome].flatMap(filesUnder);
    expect(files.length).toBeGreaterThan(0);
    for (const { file, bytes } of files) {
      for (const token of seen) expect(bytes.includes(token), `${token} in ${file}`).toBe(false);
    }

    // Every line tarn and the devserver wrote meanwhile.
    expect(server.output.some((line) => line.includes('/oauth/token'))).toBe(true); // logging was on
    for (const line of [...tarn.lines, ...server.output]) {
      expect(line).not.toMatch(ANY_TOKEN);
      for (const token of seen) expect(line).not.toContain(token);
    }
  });
});

/** A BROWSER command that records every address it is asked to open, one per line. */
function recordingBrowser(): { command: string; opened: () => string[] } {
  const dir = temporaryDirectory('tarn-browser-');
  const log = join(dir, 'opened');
  const command = join(dir, 'browser.sh');
  writeFileSync(command, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(command, 0o755);
  return {
    command,
    opened: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}

// Ways a page can try to go somewhere: a link, a link to a new window, window.open, an assignment
// to its location, and a form sent with GET. A new window needs a user's click (the web view
// blocks one a script opens on its own), so those three leave an element for the test to click.
const ATTEMPTS = `
  const [href, how] = arguments;
  if (how === 'location') return void window.location.assign(href);
  if (how === 'form') {
    const form = document.createElement('form');
    form.method = 'get';
    form.action = href;
    document.body.appendChild(form);
    form.submit();
    return void form.remove();
  }
  const target = document.createElement(how === 'window.open' ? 'button' : 'a');
  target.id = 'tarn-attempt';
  target.textContent = 'go';
  if (how === 'window.open') target.onclick = () => window.open(href);
  else target.href = href;
  if (how === 'new window link') target.target = '_blank';
  target.style = 'position:fixed;top:0;left:0;z-index:99999;padding:8px;background:white';
  document.body.appendChild(target);`;
const CLICKED = ['link', 'new window link', 'window.open'];
const HOW = ['link', 'new window link', 'window.open', 'location', 'form'];

describe('leaving the app', () => {
  it('only web and mail addresses reach the system browser, however the page tries', async () => {
    const browser = recordingBrowser();
    const tarn = await TarnApp.start({ env: { BROWSER: browser.command } });
    app = tarn;
    await tarn.waitForLine(`[page:Finished] ${START_PAGE}`);
    const allowed = [
      'https://outline.example.org/doc/a?b=1',
      'HTTP://Outline.Example.org/upper',
      'mailto:ada@example.org?subject=hi',
    ];
    const refused = [
      'file:///etc/passwd',
      'ftp://example.org/file',
      'data:text/html,<p>x</p>',
      'tarn://note/abc123',
      'smb://example.org/share',
      'x-custom-scheme:open-something',
      'tel:+390000000',
      'about:blank',
    ];
    // Each way in turn: the allowed addresses reach the browser, the refused ones never do.
    const web = /^(https?:\/\/outline\.example\.org\/|mailto:ada@example\.org)/;
    for (const how of HOW) {
      const before = browser.opened().length;
      for (const href of [...refused, ...allowed]) {
        await tarn.execute(ATTEMPTS, href, how);
        if (!CLICKED.includes(how)) continue;
        await tarn.driver.findElement(By.id('tarn-attempt')).click();
        await tarn.execute(`document.getElementById('tarn-attempt').remove();`);
      }
      await expect
        .poll(() => browser.opened().length - before, { timeout: 10_000, message: how })
        .toBe(allowed.length);
    }
    // Late arrivals of refused ones would show up here.
    await new Promise((settle) => setTimeout(settle, 1000));
    const opened = browser.opened();
    expect(opened).toHaveLength(HOW.length * allowed.length);
    for (const address of opened) expect(address).toMatch(web);
    expect(await tarn.execute('return window.location.href;')).toBe(START_PAGE);
    expect(await tarn.driver.getAllWindowHandles()).toHaveLength(1);
  });

  it('a sign-in against an address of another scheme opens nothing', async () => {
    for (const outlineUrl of ['file:///tmp/outline', 'ftp://127.0.0.1:9']) {
      const browser = recordingBrowser();
      const tarn = await TarnApp.start({
        env: { BROWSER: browser.command, OUTLINE_URL: outlineUrl, OUTLINE_CLIENT_ID: 'client' },
      });
      app = tarn;
      await tarn.waitForLine(`[page:Finished] ${START_PAGE}`);
      expect(await tarn.invoke('tarn_auth_login')).toEqual({
        ok: false,
        error: 'Indirizzo non consentito.',
      });
      expect(browser.opened()).toEqual([]);
      await tarn.stop();
    }
  });
});
