// @vitest-environment node
// What the real tarn keeps to itself, each checked where it would break: the page never holds a
// token (not in its storage, cookies, IndexedDB, globals or document, nor in the website data on
// disk), no token reaches a log line (tarn's or the devserver's), and only web and mail addresses
// leave the app, however the page or the configuration tries; note text, however hostile, runs
// nothing and loads nothing.
import { once } from 'node:events';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, type WebElement } from 'selenium-webdriver';
import { afterEach, describe, expect, it } from 'vitest';
import { startDevserver, type Devserver } from '../devserver';
import { element, press, pressKey, syncStatus } from './appScreen';
import { noteStatus, noteTitle, shownBlocks } from './noteScreen';
import { apiData, noteRow, openNotesTab } from './notesTab';
import { ADA, endTest, keyringItem, recordingBrowser, signIn, startTarn } from './outlineSession';
import { TarnApp } from './tarnApp';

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
// How many of the allowed addresses each way hands to the system browser: the web view opens no
// window of its own, so window.open leads nowhere, whatever the address.
const HANDED_ON: Record<string, boolean> = {
  link: true,
  'new window link': true,
  'window.open': false,
  location: true,
  form: true,
};
const HOW = Object.keys(HANDED_ON);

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
        .toBe(HANDED_ON[how] ? allowed.length : 0);
    }
    // Late arrivals of refused ones would show up here.
    await new Promise((settle) => setTimeout(settle, 1000));
    const opened = browser.opened();
    expect(opened).toHaveLength(HOW.filter((how) => HANDED_ON[how]).length * allowed.length);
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

/** A web server that is not the Outline server: it records every request it gets. */
async function foreignServer(): Promise<{ url: string; requests: string[]; server: Server }> {
  const requests: string[] = [];
  const server = createServer((request, response) => {
    requests.push(request.url ?? '');
    response.writeHead(200, { 'Content-Type': 'text/plain' }).end('foreign');
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}`, requests, server };
}

/** The demo seed's team collection. */
const WELCOME = '5eed0000-0000-4000-8000-000000001001';

/**
 * Note text that would run a script or load something if the page ever took it for HTML or
 * followed it: every script sets `window.tarnRan`, every load reaches the foreign server.
 */
function hostileNote(foreign: string): string {
  const dataPage = Buffer.from(`<script>parent.tarnRan='data-page'</script>`).toString('base64');
  const dataSvg = Buffer.from(
    `<svg xmlns="http://www.w3.org/2000/svg" onload="top.tarnRan='data-svg'"></svg>`,
  ).toString('base64');
  return [
    `<script>window.tarnRan = 'script'; new Image().src = '${foreign}/script';</script>`,
    '',
    `<img src="${foreign}/img-tag" onerror="window.tarnRan = 'onerror'">`,
    '',
    `<iframe src="${foreign}/iframe"></iframe> <iframe srcdoc="<script>top.tarnRan='srcdoc'</script>"></iframe>`,
    '',
    `<svg onload="window.tarnRan = 'svg'"><image href="${foreign}/svg-image"/></svg>`,
    '',
    `<a href="${foreign}/anchor" onclick="window.tarnRan = 'onclick'">html link</a> <b onmouseover="window.tarnRan = 'hover'">hover</b>`,
    '',
    `<style>@import url(${foreign}/style); body { background: url(${foreign}/background); }</style>`,
    '',
    `[script link](javascript:window.tarnRan='javascript-link') and [data link](data:text/html;base64,${dataPage})`,
    '',
    `[VBScript link](vbscript:msgbox) and [file link](file:///etc/passwd) and [web link](${foreign}/web-link)`,
    '',
    `![foreign image](${foreign}/markdown-image.png)`,
    '',
    `![data image](data:image/svg+xml;base64,${dataSvg})`,
    '',
    `- [ ] a task <img src=${foreign}/in-task onerror="window.tarnRan='in-task'">`,
    '',
    `> a quote <iframe src="${foreign}/in-quote"></iframe>`,
    '',
    '| head | <img src=x onerror="window.tarnRan=\'table\'"> |',
    '| --- | --- |',
    `| [cell](javascript:window.tarnRan='cell') | <object data="${foreign}/object"></object> |`,
  ].join('\n');
}

// Runs in the page: the elements inside the open note's blocks that load or run something, and
// the addresses of its links that are not web or mail ones.
const NOTE_ELEMENTS = `
  const blocks = '[data-note-screen] [data-block-id]';
  const active = [...document.querySelectorAll(
    ['script', 'iframe', 'img', 'object', 'embed', 'style', 'link', 'svg image', 'video', 'audio', 'source', 'frame']
      .map((tag) => blocks + ' ' + tag).join(','))].map((element) => element.outerHTML);
  const links = [...document.querySelectorAll(blocks + ' a[href]')]
    .map((link) => link.getAttribute('href'))
    .filter((href) => !/^(https?|mailto):/i.test(href));
  return { active, links };`;

// Runs in the page: every link and button inside the open note's blocks.
const NOTE_CONTROLS = `
  return [...document.querySelectorAll('[data-note-screen] [data-block-id] a, [data-note-screen] [data-block-id] [role="button"]')];`;

describe('note text', () => {
  it('with scripts, handlers, script and data links, foreign images and frames runs and loads nothing', async () => {
    const foreign = await foreignServer();
    try {
      // Stored exactly as sent: a server that kept raw HTML and every link must be safe as well.
      server = await startDevserver({ autoApprove: ADA, args: ['--verbatim'] });
      const token = await server.mintToken(ADA);
      await apiData(server, token, 'documents.create', {
        title: 'Hostile',
        text: hostileNote(foreign.url),
        collectionId: WELCOME,
        publish: true,
      });
      // A browser that signs in at the devserver and only records any other address it is given
      // (the consent browser would fetch it, and the foreign server would count that).
      const browser = recordingBrowser({ signInAt: server.url });
      const tarn = await startTarn(server, { env: { BROWSER: browser.command } });
      app = tarn;
      await signIn(tarn);
      await openNotesTab(tarn);
      await (await noteRow(tarn, 'Hostile')).click();
      await expect.poll(() => noteTitle(tarn)).toBe('Hostile');
      await expect.poll(() => noteStatus(tarn)).toBe('synced');

      // The note is shown, its markup as text.
      const shown = (await shownBlocks(tarn)).map((block) => block.text).join('\n');
      expect(shown).toContain('<script>');
      expect(shown).toContain('onerror=');

      // Nothing the page could load or run from was made of the text, and the only links are
      // web ones: the script, data, VBScript and file links show as text.
      expect(await tarn.execute(NOTE_ELEMENTS)).toEqual({ active: [], links: [] });

      // Every link and image frame of the note pressed, then every block opened for editing.
      const controls = await tarn.execute<WebElement[]>(NOTE_CONTROLS);
      const names = await Promise.all(controls.map((control) => control.getText()));
      expect(names.join('\n')).toContain('web link');
      expect(names.join('\n')).toContain('foreign image');
      for (const control of controls) {
        await tarn.execute('arguments[0].scrollIntoView({ block: "center" });', control);
        await control.click();
      }
      const blocks = await tarn.driver.findElements(By.css('[data-note-screen] [data-block-id]'));
      for (const block of blocks) {
        await tarn.execute('arguments[0].scrollIntoView({ block: "center" });', block);
        await block.click().catch(() => undefined); // a block replaced by the one being edited
        await tarn.driver
          .actions()
          .move({ origin: block })
          .perform()
          .catch(() => undefined);
      }
      await pressKey(tarn, Key.ESCAPE);
      await new Promise((settle) => setTimeout(settle, 1500));

      expect(await tarn.execute('return window.tarnRan ?? null;')).toBe(null);
      expect(foreign.requests).toEqual([]);
      const opened = browser.opened();
      // The web link leaves through the system browser (which records it and loads nothing).
      expect(opened).toContain(`${foreign.url}/web-link`);
      for (const address of opened) expect(address).toMatch(/^(https?|mailto):/);
      expect(await tarn.execute('return window.location.href;')).toBe(START_PAGE);
      expect(await tarn.driver.getAllWindowHandles()).toHaveLength(1);
    } finally {
      foreign.server.close();
    }
  });
});
