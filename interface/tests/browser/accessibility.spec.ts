import { expect, test, type Page } from '@playwright/test';
import { createRequire } from 'node:module';
import { appWithDevserver } from './appWithDevserver';

// Every screen and dialog of the built interface checked by axe-core in Chromium, in the light
// and the dark style, against the local Outline-compatible server.

const ADA = 'ada@example.com';
const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

test.use({ locale: 'en-US', viewport: { width: 460, height: 820 } });

const app = appWithDevserver(ADA);

interface Finding {
  rule: string;
  impact: string;
  targets: string[];
  summary: string;
}

/** The serious and critical findings of axe-core on the page as it stands. */
async function seriousFindings(page: Page): Promise<Finding[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  // Entrance animations fade the layers in; axe reads colours, so it waits until they are done.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
  return page.evaluate(async () => {
    const axe = (window as unknown as { axe: typeof import('axe-core') }).axe;
    const result = await axe.run(document, { resultTypes: ['violations'] });
    return result.violations
      .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
      .map((violation) => ({
        rule: violation.id,
        impact: violation.impact!,
        targets: violation.nodes.map((node) => node.target.join(' ')),
        summary: violation.nodes[0]?.failureSummary ?? '',
      }));
  });
}

async function expectNoSeriousFindings(page: Page, where: string) {
  expect(await seriousFindings(page), where).toEqual([]);
}

async function signIn(page: Page) {
  await page.goto(`${app.bundle.origin}/index.html`);
  await expectNoSeriousFindings(page, 'the sign-in screen');
  await page.getByRole('button', { name: 'Sign in with Outline' }).click();
  await expect(page.getByRole('button', { name: 'Section Current' })).toBeVisible();
}

/** A collection "Garden" with two notes, made on the server. */
async function makeGarden() {
  const token = app.host.accessToken;
  const collection = (await app.host.api('collections.create', { name: 'Garden' }, token)).body as {
    data: { id: string };
  };
  for (const [title, text] of [
    [
      'Tomatoes',
      '## Sowing\n\nSow in **March**, under [glass](https://example.com).\n\n- [ ] seeds',
    ],
    ['Tools', 'The compost fork is in the shed.'],
  ]) {
    await app.host.api(
      'documents.create',
      { title, text, collectionId: collection.data.id, publish: true },
      token,
    );
  }
}

const dialog = (page: Page, name: string | RegExp) => page.getByRole('dialog', { name });

for (const colorScheme of ['light', 'dark'] as const) {
  test.describe(`in the ${colorScheme} style`, () => {
    test.use({ colorScheme });

    test('the to-do tab and each of its dialogs and sheets', async ({ page }) => {
      await signIn(page);
      await page.getByRole('button', { name: 'Add a task in Current' }).click();
      await page.getByRole('dialog', { name: 'New task' }).getByRole('textbox').fill('buy seeds');
      await page.keyboard.press('Enter');
      await expect(page.getByRole('checkbox', { name: 'buy seeds' })).toBeVisible();
      await expectNoSeriousFindings(page, 'the to-do list');

      await page.getByRole('button', { name: 'Add a task in Current' }).click();
      await expect(dialog(page, 'New task')).toBeVisible();
      await expectNoSeriousFindings(page, 'the new task dialog');
      await page.keyboard.press('Escape');

      await page.getByRole('button', { name: 'More actions' }).first().click();
      await expect(page.getByRole('dialog')).toBeVisible();
      await expectNoSeriousFindings(page, 'the task menu');
      await page.keyboard.press('Escape');

      await page.getByRole('button', { name: /^Account / }).click();
      await expect(dialog(page, 'Sign out of Tarn?')).toBeVisible();
      await expectNoSeriousFindings(page, 'the sign-out sheet');
      await page.keyboard.press('Escape');

      await page.keyboard.press('Control+Shift+?');
      await expect(dialog(page, 'Keyboard shortcuts')).toBeVisible();
      await expectNoSeriousFindings(page, 'the shortcuts list');
      await page.keyboard.press('Escape');
      await expect(page.getByRole('dialog')).toHaveCount(0);
    });

    test('the notes tab, a note, and their dialogs and sheets', async ({ page }) => {
      await signIn(page);
      await makeGarden();
      await page.getByRole('tab', { name: 'notes' }).click();
      await expect(page.getByRole('button', { name: 'Tomatoes', exact: true })).toBeVisible();
      await expectNoSeriousFindings(page, 'the notes list');

      await page.getByRole('button', { name: 'New note', exact: true }).click();
      await expect(dialog(page, /CREATE/i)).toBeVisible();
      await expectNoSeriousFindings(page, 'the create menu');
      await page.getByRole('button', { name: /New note in…/ }).click();
      await expect(page.getByRole('dialog')).toBeVisible();
      await expectNoSeriousFindings(page, 'the collection picker');
      await page.keyboard.press('Escape');
      await expect(page.getByRole('dialog')).toHaveCount(0);

      await page.getByRole('button', { name: 'Tomatoes', exact: true }).click({ button: 'right' });
      await expect(page.getByRole('dialog')).toBeVisible();
      await expectNoSeriousFindings(page, 'the note actions sheet');
      await page.keyboard.press('Escape');

      await page.getByRole('button', { name: 'Tomatoes', exact: true }).click();
      await expect(page.getByRole('heading', { name: 'Sowing' })).toBeVisible();
      await expectNoSeriousFindings(page, 'an open note');
      await page.getByText('Sow in').click();
      await page.getByRole('toolbar').getByRole('button', { name: 'Link', exact: true }).click();
      await expect(page.getByRole('dialog')).toBeVisible();
      await expectNoSeriousFindings(page, 'the link dialog');
      await page.keyboard.press('Escape');
      await expect(page.getByRole('dialog')).toHaveCount(0);

      await page.setViewportSize({ width: 1280, height: 820 });
      await expect(page.locator('[data-layout="side-by-side"]')).toBeVisible();
      await expectNoSeriousFindings(page, 'the list beside an open note');
      await page.getByRole('button', { name: 'Back to notes' }).click();
      await expect(page.getByText('No note open')).toBeVisible();
      await expectNoSeriousFindings(page, 'the list beside no note');
    });
  });
}
