import { expect, test, type Page } from '@playwright/test';
import { appWithDevserver } from './appWithDevserver';

// The keyboard in Chromium against the local Outline-compatible server: the window's shortcuts,
// the order Tab goes through the controls, and the ring that shows where the focus is.

const ADA = 'ada@example.com';

test.use({ locale: 'en-US', viewport: { width: 460, height: 820 } });

const app = appWithDevserver(ADA);

async function signIn(page: Page) {
  await page.goto(`${app.bundle.origin}/index.html`);
  await page.getByRole('button', { name: 'Sign in with Outline' }).click();
  await expect(page.getByRole('button', { name: 'Section Current' })).toBeVisible();
}

interface Stop {
  name: string;
  ring: boolean;
}

/**
 * Presses Tab from the top of the page until the focus comes back round, and returns each
 * control reached: its accessible name (or its text) and whether a focus ring is drawn on it or
 * on the box around it. A marker at the top of the page is where the round starts and ends.
 */
async function tabStops(page: Page, limit = 60): Promise<Stop[]> {
  await page.evaluate(() => {
    const start = document.createElement('button');
    start.id = 'tab-round-start';
    document.body.prepend(start);
    start.focus();
  });
  const stops: Stop[] = [];
  for (let step = 0; step < limit; step++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const focused = document.activeElement as HTMLElement | null;
      if (!focused || focused === document.body || focused.id === 'tab-round-start') return null;
      const drawn = (element: Element) => {
        const style = getComputedStyle(element);
        return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
      };
      const box = focused.closest('[data-focus-box]');
      return {
        name: (focused.getAttribute('aria-label') ?? focused.textContent ?? '').trim(),
        ring: drawn(focused) || (box !== null && drawn(box)),
      };
    });
    if (stop === null) break;
    stops.push(stop);
  }
  await page.evaluate(() => document.getElementById('tab-round-start')?.remove());
  return stops;
}

const names = (stops: Stop[]) => stops.map((stop) => stop.name);

/** Checks that every expected stop is in `order`, in the expected sequence. */
function expectInOrder(order: string[], expected: (string | RegExp)[]) {
  const found = expected.map((name) =>
    order.findIndex((stop) => (typeof name === 'string' ? stop === name : name.test(stop))),
  );
  expect(
    found.every((index) => index >= 0),
    order.join(' | '),
  ).toBe(true);
  expect(
    [...found].sort((a, b) => a - b),
    order.join(' | '),
  ).toEqual(found);
}

test('Tab goes through the to-do tab top to bottom, then the tab bar, with a ring on each stop', async ({
  page,
}) => {
  await signIn(page);
  await page.getByRole('button', { name: 'Add a task in Current' }).click();
  await page.getByRole('dialog', { name: 'New task' }).getByRole('textbox').fill('water the beans');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('checkbox', { name: 'water the beans' })).toBeVisible();

  const stops = await tabStops(page);
  expect(stops.filter((stop) => !stop.ring)).toEqual([]);
  const order = names(stops);
  const expected = [
    /^Account /,
    'Section Current',
    'Add a task in Current',
    'water the beans',
    'Section Recent completed',
    'tasks',
  ];
  expectInOrder(order, expected);
});

test('Tab goes through the notes tab: header, search, collections, rows, then the tab bar', async ({
  page,
}) => {
  await signIn(page);
  await page.getByRole('tab', { name: 'notes' }).click();
  await expect(page.getByRole('button', { name: 'Tasks', exact: true })).toBeVisible();

  const stops = await tabStops(page);
  expect(stops.filter((stop) => !stop.ring)).toEqual([]);
  const order = names(stops);
  const expected = [/^Account /, /^Search notes$/, /^all$/, /^Tasks$/, /^New note$/, /^notes$/];
  expectInOrder(order, expected);
});

test('the window shortcuts switch tabs, add, refresh, list themselves, and Escape closes', async ({
  page,
}) => {
  await signIn(page);
  const tab = (name: string) => page.getByRole('tab', { name });

  // Ctrl+N on the to-do tab asks for a new task; Escape closes the dialog.
  await page.keyboard.press('Control+n');
  await expect(page.getByRole('dialog', { name: 'New task' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog')).toHaveCount(0);

  // Ctrl+2 and Ctrl+1 switch tabs.
  await page.keyboard.press('Control+2');
  await expect(tab('notes')).toHaveAttribute('aria-selected', 'true');
  await page.keyboard.press('Control+1');
  await expect(tab('tasks')).toHaveAttribute('aria-selected', 'true');
  await page.keyboard.press('Control+2');

  // Ctrl+R on the notes tab fetches what changed on the server.
  await expect(page.getByRole('button', { name: 'Tasks', exact: true })).toBeVisible();
  const collections = (await app.host.api('collections.list', {})).body as {
    data: { id: string; name: string }[];
  };
  const own = collections.data.find((collection) => collection.name === 'Tarn')!;
  await app.host.api('documents.create', {
    title: 'Written elsewhere',
    text: 'x',
    collectionId: own.id,
    publish: true,
  });
  await page.keyboard.press('Control+r');
  await expect(page.getByRole('button', { name: 'Written elsewhere', exact: true })).toBeVisible();

  // Ctrl+N on the notes tab opens a new note; Escape goes back to the list.
  await page.keyboard.press('Control+n');
  await expect(page.getByRole('textbox', { name: 'Note title' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('textbox', { name: 'Note title' })).toHaveCount(0);

  // Ctrl+? lists every shortcut; Escape closes the list.
  await page.keyboard.press('Control+Shift+?');
  const list = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
  for (const keys of ['Ctrl+1', 'Ctrl+2', 'Ctrl+N', 'Ctrl+R', 'F5', 'Ctrl+Q', 'Ctrl+?', 'Esc']) {
    await expect(list.getByText(keys, { exact: true })).toBeVisible();
  }
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog')).toHaveCount(0);

  // F5 on the to-do tab fetches the list again.
  await page.keyboard.press('Control+1');
  const space = await page.evaluate(() => {
    const key = Object.keys(localStorage).find((name) => name.startsWith('tarn.space.v2.'))!;
    return JSON.parse(localStorage.getItem(key)!) as { todoDocId: string };
  });
  await app.host.api('documents.update', {
    id: space.todoDocId,
    text: '## Current\n\n- [ ] from elsewhere\n\n## Recent completed',
  });
  await page.keyboard.press('F5');
  await expect(page.getByRole('checkbox', { name: 'from elsewhere' })).toBeVisible();
});

test('on a wide window the list and the open note stand side by side; narrow, one column', async ({
  page,
}) => {
  await signIn(page);
  const collections = (await app.host.api('collections.list', {})).body as {
    data: { id: string; name: string }[];
  };
  const own = collections.data.find((collection) => collection.name === 'Tarn')!;
  for (const title of ['Beans', 'Peas']) {
    await app.host.api('documents.create', {
      title,
      text: `${title} notes`,
      collectionId: own.id,
      publish: true,
    });
  }
  await page.setViewportSize({ width: 1280, height: 820 });
  await page.keyboard.press('Control+2');
  const row = (title: string) => page.getByRole('button', { name: title, exact: true });
  const title = page.getByRole('textbox', { name: 'Note title' });
  await row('Beans').click();
  await expect(title).toHaveValue('Beans');
  await expect(row('Peas')).toBeVisible();
  await expect(row('Beans')).toHaveAttribute('aria-current', 'true');
  const list = (await row('Peas').boundingBox())!;
  const note = (await title.boundingBox())!;
  expect(note.x).toBeGreaterThan(list.x + list.width);

  // Another row takes the open note's place.
  await row('Peas').click();
  await expect(title).toHaveValue('Peas');

  // Narrowed, the note covers the list; the list comes back when the note closes.
  await page.setViewportSize({ width: 600, height: 820 });
  await expect(title).toHaveValue('Peas');
  await expect(row('Beans')).toBeHidden();
  await page.getByRole('button', { name: 'Back to notes' }).click();
  await expect(row('Beans')).toBeVisible();
});
