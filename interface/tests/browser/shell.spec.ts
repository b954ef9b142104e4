import { expect, test, type Page } from '@playwright/test';
import { resolve } from 'node:path';
import { buildHarness, type BuiltHarness } from './buildHarness';
import { DevserverHost, startDevserver, type Devserver } from './devserverHost';
import { serveDirectory, type StaticServer } from './staticServer';

// Sign-in, the signed-in shell and sign-out, in Chromium, against the local Outline-compatible
// server. The page talks to it through a stand-in for the desktop host (devserverHost.ts).

const ADA = 'ada@example.com';

test.use({ locale: 'en-US' });

let devserver: Devserver;
let host: DevserverHost;

test.beforeEach(async ({ page }) => {
  devserver = await startDevserver(ADA);
  host = new DevserverHost(devserver);
  await host.attach(page);
});

test.afterEach(async () => {
  await devserver.stop();
});

function deviceStorage(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => ({ ...localStorage }));
}

interface Listed {
  data: { id: string; name?: string; title?: string; text?: string; permission?: string | null }[];
}

async function signInFromScreen(page: Page) {
  await page.getByRole('button', { name: 'Sign in with Outline' }).click();
  await expect(page.getByRole('tablist')).toBeVisible();
}

test.describe('the built interface', () => {
  let bundle: StaticServer;

  test.beforeAll(async () => {
    bundle = await serveDirectory(resolve(import.meta.dirname, '../../dist'));
  });

  test.afterAll(async () => {
    await bundle.close();
  });

  test('signs in and sets up the personal collection and the to-do document on Outline', async ({
    page,
  }) => {
    await page.goto(`${bundle.origin}/index.html`);
    await expect(page.getByRole('heading', { name: 'Tarn' })).toBeVisible();
    await signInFromScreen(page);
    await expect(page.getByRole('tab', { name: 'tasks' })).toHaveAttribute('aria-selected', 'true');
    await expect(page.getByRole('tab', { name: 'notes' })).toHaveAttribute(
      'aria-selected',
      'false',
    );

    const user = ((await host.api('auth.info', {})).body as { data: { user: { id: string } } }).data
      .user;
    const recordKey = `tarn.space.v2.${user.id}`;
    await expect.poll(async () => (await deviceStorage(page))[recordKey]).toBeTruthy();
    const record = JSON.parse((await deviceStorage(page))[recordKey]!) as {
      collectionId: string;
      todoDocId: string;
    };

    const collections = (await host.api('collections.list', { limit: 100 })).body as Listed;
    expect(collections.data.filter((collection) => collection.name === 'Tarn')).toEqual([
      expect.objectContaining({ id: record.collectionId, permission: null }),
    ]);
    const documents = (
      await host.api('documents.list', { collectionId: record.collectionId, limit: 100 })
    ).body as Listed;
    expect(documents.data).toEqual([
      expect.objectContaining({
        id: record.todoDocId,
        title: 'Tasks',
        text: '## Current\n\n## Recent completed',
      }),
    ]);
    expect(JSON.parse((await deviceStorage(page))['tarn.offline.user'] ?? '{}')).toMatchObject({
      id: user.id,
      email: ADA,
    });
  });
});

test.describe('the shell with stand-in screens', () => {
  let harness: BuiltHarness;
  let server: StaticServer;

  test.beforeAll(async () => {
    harness = await buildHarness();
    server = await serveDirectory(harness.directory);
  });

  test.afterAll(async () => {
    await server.close();
    await harness.remove();
  });

  test('finds the personal space again without asking Outline, keeps hidden screens as they were, and signs out', async ({
    page,
  }) => {
    await page.goto(`${server.origin}/shell.html`);
    await signInFromScreen(page);
    const space = page.getByTestId('space');
    await expect(space).toHaveText(/^ready \S+ \S+$/);
    const resolved = await space.textContent();

    // A second start: the stored record answers, Outline is asked only who the user is.
    host.apiCalls.length = 0;
    await page.reload();
    await expect(space).toHaveText(resolved!);
    expect(host.apiCalls).toEqual(['auth.info']);

    // A screen shown once stays mounted, scrolled and filtered, while the other tab is shown.
    await page.getByRole('tab', { name: 'notes' }).click();
    await page.getByRole('textbox', { name: 'filter' }).fill('shopping');
    await page.getByTestId('notes-list').evaluate((list) => list.scrollTo(0, 2000));
    await page.getByRole('tab', { name: 'tasks' }).click();
    await expect(page.getByRole('textbox', { name: 'filter' })).toBeHidden();
    await expect(page.getByText('visible: true')).toHaveCount(1);
    await page.getByRole('tab', { name: 'notes' }).click();
    await expect(page.getByRole('textbox', { name: 'filter' })).toHaveValue('shopping');
    expect(await page.getByTestId('notes-list').evaluate((list) => list.scrollTop)).toBe(2000);
    await page.getByRole('tab', { name: 'tasks' }).click();

    // Signing out erases what this device kept for the user, and the host drops the token.
    await page.evaluate(() => {
      localStorage.setItem('tarn.offline.doc.d1', '{"id":"d1","title":"x","text":"y"}');
      localStorage.setItem(
        'tarn.offline.outbox.d1',
        '{"documentId":"d1","text":"y","baseRevision":null,"queuedAt":1,"attempts":0}',
      );
    });
    const token = host.accessToken;
    await page.getByRole('button', { name: /^Account .*, sign out$/ }).click();
    await expect(page.getByText('Sign out of Tarn?')).toBeVisible();
    await expect(page.getByText(ADA)).toBeVisible();
    await page.getByRole('button', { name: 'Sign out', exact: true }).click();
    await expect(page.getByRole('button', { name: 'Sign in with Outline' })).toBeVisible();
    await expect(page.getByRole('tablist')).toHaveCount(0);

    const kept = Object.keys(await deviceStorage(page));
    expect(kept.filter((key) => key.startsWith('tarn.offline.'))).toEqual([]);
    expect(kept.filter((key) => key.startsWith('tarn.space.v2.'))).toHaveLength(1);
    expect((await host.api('auth.info', {}, token)).status).toBe(401);

    // Signing in again starts over on the to-do tab, with the same personal space.
    await signInFromScreen(page);
    await expect(page.getByRole('tab', { name: 'tasks' })).toHaveAttribute('aria-selected', 'true');
    await expect(space).toHaveText(resolved!);
  });
});
