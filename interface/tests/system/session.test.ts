// @vitest-environment node
// Signing in to the local Outline devserver through the system browser with PKCE, the personal
// space that the first sign-in sets up there, a session kept across restarts in the Secret
// Service, and signing out.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { afterEach, describe, expect, it } from 'vitest';
import { storedText, writeOnServer, type Devserver } from '../devserver';
import {
  countOf,
  deviceStorage,
  element,
  press,
  pressKey,
  shownTasks,
  syncStatus,
} from './appScreen';
import {
  ADA,
  endTest,
  keyringItem,
  signIn,
  startServers,
  startTarn,
  todoDocumentId,
} from './outlineSession';
import { temporaryDirectory, type TarnApp } from './tarnApp';

let server: Devserver | null = null;
let app: TarnApp | null = null;

afterEach(async (context) => {
  await endTest(context, app, server);
  app = null;
  server = null;
});

/** A file that the consent script appends every address it is asked to open to. */
function browserLog() {
  const file = join(temporaryDirectory('tarn-browser-'), 'opened');
  return {
    env: { TARN_BROWSER_LOG: file },
    opened: () => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : []),
  };
}

interface Listed {
  data: { id: string; name?: string; title?: string; text?: string; permission?: string | null }[];
}

const SCOPE = [
  'auth.info',
  'collections.list',
  'collections.create',
  'collections.documents',
  'documents.info',
  'documents.list',
  'documents.search',
  'documents.create',
  'documents.update',
  'documents.delete',
  'collections.delete',
  'documents.memberships',
  'collections.memberships',
  'userMemberships.list',
  'users.list',
  'attachments.create',
  'attachments.redirect',
  'files.create',
  'files.get',
  'shares.info',
  'shares.create',
  'shares.update',
  'shares.revoke',
  'documents.add_user',
  'documents.remove_user',
  'collections.add_user',
  'collections.remove_user',
]
  .map((method) => `/api/${method}`)
  .join(' ');

describe('sign-in', () => {
  it('goes through the consent page with PKCE and sets up the personal space on Outline', async () => {
    // No auto-approval: the consent script chooses Ada on the server's consent page.
    server = await startServers();
    const browser = browserLog();
    const tarn = await startTarn(server, { env: browser.env });
    app = tarn;
    await element(tarn, 'heading', 'Tarn');
    expect(await keyringItem()).toBeNull();

    await signIn(tarn);
    const [opened, ...more] = browser.opened();
    expect(more).toEqual([]);
    const authorize = new URL(opened!);
    expect(authorize.origin + authorize.pathname).toBe(`${server.url}/oauth/authorize`);
    expect(Object.fromEntries(authorize.searchParams)).toEqual({
      client_id: server.clientId,
      redirect_uri: 'http://127.0.0.1:53682/oauth',
      response_type: 'code',
      scope: SCOPE,
      state: expect.stringMatching(/^[A-Za-z0-9._~-]{24}$/),
      code_challenge: expect.stringMatching(/^[A-Za-z0-9_-]{43}$/),
      code_challenge_method: 'S256',
    });

    // The tokens live in the Secret Service, never in the page's storage.
    const tokens = JSON.parse((await keyringItem())!) as Record<string, unknown>;
    expect(tokens).toMatchObject({
      access_token: expect.stringMatching(/^ol_at_/),
      refresh_token: expect.stringMatching(/^ol_rt_/),
    });
    const storage = JSON.stringify(await deviceStorage(tarn));
    expect(storage).not.toContain(tokens.access_token);
    expect(storage).not.toContain(tokens.refresh_token);

    // A private "Tarn" collection holding the to-do document with its initial text.
    const token = tokens.access_token as string;
    const collections = (await server.api('collections.list', { limit: 100 }, token))
      .body as Listed;
    const tarnCollections = collections.data.filter((collection) => collection.name === 'Tarn');
    expect(tarnCollections).toEqual([expect.objectContaining({ permission: null })]);
    const documents = (
      await server.api('documents.list', { collectionId: tarnCollections[0]!.id }, token)
    ).body as Listed;
    expect(documents.data).toEqual([
      expect.objectContaining({
        id: await todoDocumentId(tarn),
        title: 'Tasks',
        text: '## Current\n\n## Recent completed',
      }),
    ]);
    expect(await countOf(tarn, 'button', 'Section Recent completed')).toBe(1);
    expect(await syncStatus(tarn)).toBe('synced');
  });
});

describe('a signed-in session', () => {
  it('survives a restart, shows the device copy before the server answers, and ends at sign-out', async () => {
    server = await startServers({ autoApprove: ADA });
    const outline = server;
    const browser = browserLog();
    const first = await startTarn(outline, { env: browser.env });
    app = first;
    await signIn(first);
    const id = await todoDocumentId(first);
    const token = await outline.mintToken(ADA);
    await writeOnServer(outline, token, id, '## Current\n\n- [ ] as this device last saw it');
    await pressKey(first, Key.F5);
    await expect
      .poll(() => shownTasks(first))
      .toEqual([{ text: 'as this device last saw it', checked: false }]);
    await first.stop();

    // Meanwhile the list changes elsewhere, and the server becomes slow to answer.
    await writeOnServer(outline, token, id, '## Current\n\n- [ ] changed elsewhere');
    await outline.admin('faults/latency', { method: 'documents.info', ms: 3000 });
    const tokensBefore = await keyringItem();
    const second = await startTarn(outline, { dataHome: first.dataHome, env: browser.env });
    app = second;
    await expect
      .poll(() => shownTasks(second))
      .toEqual([{ text: 'as this device last saw it', checked: false }]);
    expect(await countOf(second, 'button', 'Sign in with Outline')).toBe(0);
    await expect
      .poll(() => shownTasks(second))
      .toEqual([{ text: 'changed elsewhere', checked: false }]);
    // Still the same session: no second sign-in, and the same tokens in the keyring.
    expect(browser.opened()).toHaveLength(1);
    expect(await keyringItem()).toBe(tokensBefore);

    const { access_token: accessToken } = JSON.parse(tokensBefore!) as { access_token: string };
    await press(second, 'button', 'Account Ada Rossi, sign out');
    await element(second, 'dialog', 'Sign out of Tarn?');
    await press(second, 'button', 'Sign out', { within: 'dialog' });
    await element(second, 'button', 'Sign in with Outline');

    expect(await keyringItem()).toBeNull();
    const kept = Object.keys(await deviceStorage(second));
    expect(kept.filter((key) => key.startsWith('tarn.offline.'))).toEqual([]);
    // The server was told: the session's tokens no longer work.
    expect((await outline.api('auth.info', {}, accessToken)).status).toBe(401);
    expect(await storedText(outline, token, id)).toBe('## Current\n\n- [ ] changed elsewhere');
  });
});
