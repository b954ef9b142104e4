// @vitest-environment node
// The real tarn on a bad day: each fault the devserver can inject, during a to-do edit and
// during a note edit. For every pair: the badge shows the fault's state while it lasts, the text
// typed stays on screen, the server holds it once the fault ends, and it was written once
// (the devserver counts successful documents.update calls per document). Then tarn killed at
// random moments of save runs (a fixed seed, printed per run), and the devserver and the backend
// killed and started again under a running app.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { storedText, writeOnServer } from '../devserver';
import { element, nudgePoll, press, pressKey, shownTasks, syncStatus, typeText } from './appScreen';
import { editBlock, noteStatus, noteTitle, shownBlocks } from './noteScreen';
import { apiData, noteRow, openNotesTab } from './notesTab';
import {
  ADA,
  clearKeyring,
  keepEvidence,
  signIn,
  signInAgain,
  startServers,
  startTarn,
  todoDocumentId,
  type Servers,
} from './outlineSession';
import { freePort, type TarnApp } from './tarnApp';

/** The demo seed's team collection, where the notes of these tests live. */
const WELCOME = '5eed0000-0000-4000-8000-000000001001';
const EXPIRED = 'Outline session expired. Sign in again.';

interface Fault {
  name: string;
  /** Sets the fault up on the devserver, before the edit. */
  begin(server: Servers): Promise<unknown>;
  /** The badge while the fault lasts. */
  badge: string;
  /** Ends the fault (and does what a user would do then, such as signing in again). */
  end(server: Servers, tarn: TarnApp): Promise<unknown>;
}

const clearUpdate = (server: Servers) => server.admin('faults/reset', {});

const FAULTS: Fault[] = [
  {
    name: 'an outage',
    begin: (server) => server.admin('faults/offline', {}),
    badge: 'offline',
    end: (server) => server.admin('faults/online', {}),
  },
  {
    name: 'a 500',
    begin: (server) => server.admin('faults/force', { method: 'documents.update', status: 500 }),
    badge: 'error',
    end: clearUpdate,
  },
  {
    name: 'a 502 with an HTML body',
    begin: (server) =>
      server.admin('faults/force', {
        method: 'documents.update',
        status: 502,
        text: '<html><body><h1>502 Bad Gateway</h1></body></html>',
        contentType: 'text/html',
      }),
    badge: 'error',
    end: clearUpdate,
  },
  {
    name: '5 s of latency',
    begin: (server) => server.admin('faults/latency', { method: 'documents.update', ms: 5000 }),
    badge: 'saving',
    end: clearUpdate,
  },
  {
    name: 'a connection dropped mid-answer',
    begin: (server) => server.admin('faults/cut', { method: 'documents.update', times: 1 }),
    badge: 'offline',
    end: clearUpdate,
  },
  {
    name: 'an access token expiring',
    begin: (server) => server.admin('tokens/expire', {}),
    badge: 'synced',
    end: clearUpdate,
  },
  {
    name: 'a 409 on update',
    begin: (server) =>
      server.admin('faults/force', { method: 'documents.update', status: 409, times: 1 }),
    badge: 'synced',
    end: clearUpdate,
  },
  {
    // Last: the app leaves for the sign-in screen, and the user signs in again.
    name: 'a refresh refused',
    // The access token runs out at the save itself: expired at once, a poll could end the
    // sign-in while the test is still typing, under the sign-in screen.
    begin: async (server) => {
      await server.admin('faults/force', {
        method: 'oauth/token',
        status: 400,
        body: { error: 'invalid_grant', error_description: 'Invalid grant: refresh token revoked' },
      });
      await server.admin('faults/force', {
        method: 'documents.update',
        status: 401,
        times: 1,
        body: {
          ok: false,
          error: 'authentication_required',
          status: 401,
          message: 'Authentication required',
        },
      });
    },
    badge: 'signed out',
    end: async (server, tarn) => {
      await server.admin('faults/reset', {});
      await signInAgain(tarn);
    },
  },
];

/**
 * What the user sees of the fault: the sign-in screen with its reason, the badge state the fault
 * calls for if the badge took it since the edit, or else the badge's state now.
 */
async function shownState(tarn: TarnApp, badge: () => Promise<string | null>, wanted: string) {
  const text = await tarn.execute<string>('return document.body.innerText;');
  if (text.includes(EXPIRED)) return 'signed out';
  if ((await recordedBadges(tarn)).includes(wanted)) return wanted;
  return badge();
}

/**
 * Starts recording every state the badge found by `selector` takes from now on: a fault that
 * passes quickly (a cut answer, caught up on by the next live nudge) may show its state for less
 * than a look through the driver takes.
 */
async function recordBadges(tarn: TarnApp, selector: string): Promise<void> {
  await tarn.execute(`
    const selector = ${JSON.stringify(selector)};
    const read = () => document.querySelector(selector)?.getAttribute('data-status') ?? null;
    window.__faultBadges?.observer.disconnect();
    const seen = [read()];
    const observer = new MutationObserver(() => {
      const now = read();
      if (now !== seen[seen.length - 1]) seen.push(now);
    });
    observer.observe(document, { subtree: true, childList: true, attributes: true,
      attributeFilter: ['data-status'] });
    window.__faultBadges = { observer, seen };`);
}

/** The badge states recorded since `recordBadges`. */
const recordedBadges = (tarn: TarnApp) =>
  tarn.execute<(string | null)[]>('return window.__faultBadges?.seen ?? [];');

/** A slug for texts typed in a case: letters only, so Outline stores them as typed. */
const slug = (name: string) => name.replace(/[^a-z0-9]+/gi, ' ').trim();

let server: Servers;
let token: string;
let tarn: TarnApp | null = null;
let failed = false;

async function startSignedIn(): Promise<TarnApp> {
  const app = await startTarn(server);
  tarn = app;
  await signIn(app);
  return app;
}

async function stopAll() {
  if (tarn && failed) await keepEvidence(tarn, 'fault matrix');
  await tarn?.stop();
  tarn = null;
  await server?.stop();
  await clearKeyring();
}

afterEach((context) => {
  if (context.task.result?.state === 'fail') failed = true;
});

describe.each([
  {
    screen: 'the to-do list',
    async open(app: TarnApp, name: string) {
      const id = await todoDocumentId(app);
      const before = `## Current\n\n- [ ] before ${name}`;
      await writeOnServer(server, token, id, before);
      await pressKey(app, Key.F5);
      await expect
        .poll(() => shownTasks(app))
        .toEqual([{ text: `before ${name}`, checked: false }]);
      await expect.poll(() => syncStatus(app)).toBe('synced');
      return id;
    },
    async edit(app: TarnApp, name: string) {
      await press(app, 'button', 'Add a task in Current');
      await element(app, 'textbox', 'Task text', { within: 'dialog' });
      await typeText(app, `typed during ${name}\n`);
    },
    expected: (name: string) => `## Current\n\n- [ ] before ${name}\n- [ ] typed during ${name}`,
    async shown(app: TarnApp) {
      return (await shownTasks(app)).map((task) => task.text).join('\n');
    },
    shownExpected: (name: string) => `before ${name}\ntyped during ${name}`,
    badge: (app: TarnApp) => syncStatus(app),
    badgeSelector: '[data-status]',
    async reopen(app: TarnApp) {
      await expect.poll(() => syncStatus(app)).toBe('synced');
    },
  },
  {
    screen: 'the note editor',
    async open(app: TarnApp, name: string) {
      const title = `Note ${name}`;
      const created = await apiData<{ id: string }>(server, token, 'documents.create', {
        title,
        text: `Before ${name}`,
        collectionId: WELCOME,
        publish: true,
      });
      // The previous case left its note open: back to the list, which is told to look for the
      // new note as a live message would.
      if ((await noteStatus(app)) !== null) await press(app, 'button', 'Back to notes');
      await openNotesTab(app);
      await nudgePoll(app);
      await (await noteRow(app, title)).click();
      await expect.poll(() => noteTitle(app)).toBe(title);
      await expect.poll(() => noteStatus(app)).toBe('synced');
      return created.id;
    },
    async edit(app: TarnApp, name: string) {
      await editBlock(app, `Before ${name}`);
      await typeText(app, ` and during ${name}`);
    },
    expected: (name: string) => `Before ${name} and during ${name}`,
    async shown(app: TarnApp) {
      return (await shownBlocks(app)).map((block) => block.text).join('\n');
    },
    shownExpected: (name: string) => `Before ${name} and during ${name}`,
    badge: (app: TarnApp) => noteStatus(app),
    badgeSelector: '[data-tab="notes"] [data-note-screen] [data-status]',
    async reopen(app: TarnApp, name: string) {
      // Signing in again uncovers the note where it was; should it be gone, it is opened anew.
      if ((await noteStatus(app)) === null) {
        await openNotesTab(app);
        await (await noteRow(app, `Note ${name}`)).click();
      }
      await expect.poll(() => noteStatus(app)).toBe('synced');
    },
  },
])('$screen under a fault', (screen) => {
  beforeAll(async () => {
    failed = false;
    server = await startServers({ autoApprove: ADA });
    token = await server.mintToken(ADA);
    await startSignedIn();
  });

  afterAll(stopAll);

  it.each(FAULTS)('$name: shows "$badge", loses nothing, writes once', async (fault) => {
    const app = tarn!;
    const name = slug(fault.name);
    const id = await screen.open(app, name);
    const writesBefore = await server.writesOf(id);

    await fault.begin(server);
    await recordBadges(app, screen.badgeSelector);
    await screen.edit(app, name);
    await expect
      .poll(() => shownState(app, () => screen.badge(app), fault.badge), { timeout: 20_000 })
      .toBe(fault.badge);
    if (fault.badge !== 'signed out') {
      expect(await screen.shown(app)).toBe(screen.shownExpected(name));
    }

    await fault.end(server, app);
    // Expiring tokens expires the test's own too: it reads the server with a fresh one.
    token = await server.mintToken(ADA);
    // What a live message from the backend would do: bring the next poll forward.
    await expect
      .poll(
        async () => {
          await nudgePoll(app).catch(() => undefined);
          return storedText(server, token, id);
        },
        { timeout: 30_000, interval: 1000 },
      )
      .toBe(screen.expected(name));
    await screen.reopen(app, name);
    expect(await screen.shown(app)).toBe(screen.shownExpected(name));
    expect(await server.writesOf(id)).toBe(writesBefore + 1);
    // And nothing more goes out later.
    await nudgePoll(app);
    await new Promise((resume) => setTimeout(resume, 1500));
    expect(await server.writesOf(id)).toBe(writesBefore + 1);
  });
});

/** A small seeded generator (mulberry32), so that a failing run can be repeated. */
function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const KILL_RUNS = 20;
const KILL_SEED = Number(process.env.TARN_KILL_SEED ?? 20261215);

describe('crashes', () => {
  let dataDir: string;

  beforeAll(async () => {
    failed = false;
    dataDir = mkdtempSync(join(tmpdir(), 'tarn-devserver-'));
    server = await startServers({ autoApprove: ADA, dataDir, port: await freePort() });
    token = await server.mintToken(ADA);
    await startSignedIn();
  });

  afterAll(async () => {
    await stopAll();
    rmSync(dataDir, { recursive: true, force: true });
  });

  it(`kill -9 at random moments of ${KILL_RUNS} save runs loses nothing and writes nothing twice`, async () => {
    const app = tarn!;
    const id = await todoDocumentId(app);
    await writeOnServer(server, token, id, '## Current');
    await pressKey(app, Key.F5);
    await expect.poll(() => syncStatus(app)).toBe('synced');
    const writesBefore = await server.writesOf(id);
    const random = seeded(KILL_SEED);
    const typed: string[] = [];
    for (let run = 1; run <= KILL_RUNS; run++) {
      // The moment of the kill: from within the pause before the save to after its answer, with
      // a write that takes up to 1.5 s so that some kills land while it is out.
      const latency = Math.floor(random() * 1500);
      const killAfter = Math.floor(random() * 3000);
      console.log(
        `[crashes] run ${run}: seed ${KILL_SEED}, latency ${latency} ms, kill after ${killAfter} ms`,
      );
      await server.admin('faults/latency', { method: 'documents.update', ms: latency });
      await press(app, 'button', 'Add a task in Current');
      await element(app, 'textbox', 'Task text', { within: 'dialog' });
      await typeText(app, `crash ${run}\n`);
      typed.push(`crash ${run}`);
      await new Promise((resume) => setTimeout(resume, killAfter));
      await app.kill();
      await server.admin('faults/latency', { method: 'documents.update', ms: 0 });
      await app.restart();
      const expected = ['## Current', '', ...typed.map((text) => `- [ ] ${text}`)].join('\n');
      await expect.poll(() => storedText(server, token, id), { timeout: 30_000 }).toBe(expected);
      await expect
        .poll(async () => (await shownTasks(app)).map((task) => task.text))
        .toEqual(typed);
      await expect.poll(() => syncStatus(app)).toBe('synced');
    }
    // One write per typed task: none lost, none sent twice (a write whose answer the kill cut off
    // is found on the server by the next start, not repeated).
    expect(await server.writesOf(id)).toBe(writesBefore + KILL_RUNS);
  });

  it('catches up on its own after the devserver and the backend were killed and started again', async () => {
    const app = tarn!;
    const id = await todoDocumentId(app);
    await writeOnServer(server, token, id, '## Current\n\n- [ ] before the crash');
    await pressKey(app, Key.F5);
    await expect.poll(() => syncStatus(app)).toBe('synced');
    await expect.poll(async () => (await shownTasks(app)).length).toBe(1);

    await server.backend.crash();
    await server.crash();
    await press(app, 'button', 'Add a task in Current');
    await element(app, 'textbox', 'Task text', { within: 'dialog' });
    await typeText(app, 'typed while the servers were down\n');
    await expect.poll(() => syncStatus(app)).toBe('offline');

    await server.relaunch();
    await server.backend.start();
    // No nudge from the test: the app's own polling and live channel bring it back.
    await expect
      .poll(() => storedText(server, token, id), { timeout: 150_000, interval: 1000 })
      .toBe('## Current\n\n- [ ] before the crash\n- [ ] typed while the servers were down');
    await expect.poll(() => syncStatus(app)).toBe('synced');
  }, 240_000);
});
