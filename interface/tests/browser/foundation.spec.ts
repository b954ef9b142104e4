import { expect, test, type Page } from '@playwright/test';
import { resolve } from 'node:path';
import { serveDirectory, type StaticServer } from './staticServer';

let server: StaticServer;

test.beforeAll(async () => {
  server = await serveDirectory(resolve(import.meta.dirname, '../../dist'));
});

test.afterAll(async () => {
  await server.close();
});

// What the desktop host injects before the page's scripts: its bridge global and configuration.
// The bridge answers as a signed-out host would and records the commands it receives.
function installTestBridge(page: Page) {
  return page.addInitScript(() => {
    const calls: string[] = [];
    Object.assign(window, {
      __TARN_CALLS__: calls,
      __TARN_CONFIG__: {
        outlineUrl: 'http://127.0.0.1:9',
        richApiUrl: '',
        todoDocId: 'tasks-AbCdE12345',
      },
      __TARN__: {
        core: {
          invoke: async (name: string) => {
            calls.push(name);
            if (name === 'tarn_auth_status') return { signedIn: false };
            if (name === 'tarn_api' || name === 'tarn_backend') throw 'Non autenticato.';
            return null;
          },
        },
      },
    });
  });
}

/** Opens the built interface and waits until the root has rendered. */
async function openInterface(page: Page) {
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    // The icon is served by the host from assets/, not from the bundle this server holds.
    const url = message.location().url;
    if (message.type() === 'error' && !url.endsWith('/favicon.ico')) {
      problems.push(`${message.text()} ${url}`);
    }
  });
  await installTestBridge(page);
  await page.goto(`${server.origin}/index.html`);
  await expect(page.locator('#root > div')).toHaveCount(1);
  return problems;
}

const rootBackground = (page: Page) =>
  page.locator('#root > div').evaluate((element) => getComputedStyle(element).backgroundColor);

for (const [locale, language] of [
  ['it-IT', 'it'],
  ['en-US', 'en'],
] as const) {
  test.describe(`with the browser locale ${locale}`, () => {
    test.use({ locale });

    test(`speaks ${language === 'it' ? 'Italian' : 'English'}`, async ({ page }) => {
      const problems = await openInterface(page);
      await expect(page.locator('html')).toHaveAttribute('lang', language);
      expect(problems).toEqual([]);
    });
  });
}

test.describe('appearance', () => {
  test.use({ colorScheme: 'dark' });

  test('follows the system colour scheme while the page is open', async ({ page }) => {
    await openInterface(page);
    expect(await rootBackground(page)).toBe('rgb(12, 21, 20)');
    await page.emulateMedia({ colorScheme: 'light' });
    await expect.poll(() => rootBackground(page)).toBe('rgb(244, 248, 247)');
    await page.emulateMedia({ colorScheme: 'dark' });
    await expect.poll(() => rootBackground(page)).toBe('rgb(12, 21, 20)');
  });
});

test('loads the four faces from the page itself', async ({ page }) => {
  const problems = await openInterface(page);
  const faces = await page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts].map((face) => `${face.family} ${face.weight} ${face.status}`);
  });
  expect(faces.sort()).toEqual([
    'SpaceGrotesk_500Medium 500 loaded',
    'SpaceGrotesk_700Bold 700 loaded',
    'SpaceMono_400Regular 400 loaded',
    'SpaceMono_700Bold 700 loaded',
  ]);
  expect(server.requests.filter((path) => path.endsWith('.woff2')).length).toBeGreaterThanOrEqual(
    4,
  );
  expect(problems).toEqual([]);
});

test('asks for nothing outside the page', async ({ page }) => {
  const elsewhere: string[] = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(server.origin)) elsewhere.push(request.url());
  });
  await openInterface(page);
  await page.evaluate(() => document.fonts.ready);
  expect(elsewhere).toEqual([]);
});

test.describe('in a web view that runs no scripts', () => {
  test.use({ javaScriptEnabled: false });

  test('shows the fallback text', async ({ page }) => {
    await page.goto(`${server.origin}/index.html`);
    await expect(page.locator('noscript')).toBeVisible();
    expect(await page.locator('body').innerText()).toBe(
      'Tarn ha bisogno di JavaScript per funzionare.',
    );
  });
});
