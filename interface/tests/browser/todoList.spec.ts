import { expect, test, type Locator, type Page } from '@playwright/test';
import { resolve } from 'node:path';
import { storedText, writeOnServer } from '../devserver';
import { DevserverHost, startDevserver, type Devserver } from './devserverHost';
import { serveDirectory, type StaticServer } from './staticServer';

// The to-do list in Chromium against the local Outline-compatible server, which stores its own
// canonical form of the Markdown as Outline does. Dragging needs a real layout, so it is tested
// here rather than in jsdom.

const ADA = 'ada@example.com';

test.use({ locale: 'en-US' });

let bundle: StaticServer;
let devserver: Devserver;
let host: DevserverHost;

test.beforeAll(async () => {
  bundle = await serveDirectory(resolve(import.meta.dirname, '../../dist'));
});

test.afterAll(async () => {
  await bundle.close();
});

test.beforeEach(async ({ page }) => {
  devserver = await startDevserver(ADA);
  host = new DevserverHost(devserver);
  await host.attach(page);
});

test.afterEach(async () => {
  await devserver.stop();
});

/** Signs in, puts `text` in the to-do document on the server and shows it. Returns its id. */
async function openList(page: Page, text: string): Promise<string> {
  await page.goto(`${bundle.origin}/index.html`);
  await page.getByRole('button', { name: 'Sign in with Outline' }).click();
  await expect(page.getByRole('button', { name: 'Section Current' })).toBeVisible();
  const todoDocId = await page.evaluate(() => {
    const key = Object.keys(localStorage).find((name) => name.startsWith('tarn.space.v2.'))!;
    return (JSON.parse(localStorage.getItem(key)!) as { todoDocId: string }).todoDocId;
  });
  await writeOnServer(devserver, host.accessToken, todoDocId, text);
  await page.keyboard.press('F5');
  await expect(page.locator('[data-refresh-indicator="idle"]')).toBeVisible();
  return todoDocId;
}

/** The tasks as they stand on screen, top to bottom. */
function shownTasks(page: Page): Promise<string[]> {
  return page
    .getByRole('checkbox')
    .evaluateAll((boxes) => boxes.map((box) => box.getAttribute('aria-label') ?? ''));
}

const row = (page: Page, task: string) =>
  page
    .getByRole('listitem')
    .filter({ has: page.getByRole('checkbox', { name: task, exact: true }) });

async function centre(locator: Locator) {
  const box = (await locator.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses on `from`, holds still past the hold time, moves in steps to `to`, and releases. */
async function drag(page: Page, from: Locator, to: { x: number; y: number }, holdMs = 200) {
  const start = await centre(from);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.waitForTimeout(holdMs);
  await page.mouse.move(to.x, to.y, { steps: 12 });
  await page.waitForTimeout(50);
  await page.mouse.up();
}

const LIST = '## Current\n\n- [ ] one\n- [ ] two\n- [ ] three\n\n## Later\n\n- [ ] later one';

test('dragging a task below another reorders its section and writes the new order', async ({
  page,
}) => {
  const id = await openList(page, LIST);
  const below = await centre(row(page, 'three'));
  await drag(page, page.getByRole('button', { name: 'one', exact: true }), {
    x: below.x,
    y: below.y + 8,
  });
  await expect.poll(() => shownTasks(page)).toEqual(['two', 'three', 'one', 'later one']);
  await expect
    .poll(() => storedText(devserver, host.accessToken, id))
    .toBe('## Current\n\n- [ ] two\n- [ ] three\n- [ ] one\n\n## Later\n\n- [ ] later one');
});

test('dragging a task past a header moves it into that section', async ({ page }) => {
  const id = await openList(page, LIST);
  const header = await centre(page.getByRole('listitem').filter({ hasText: 'Later' }).first());
  await drag(page, row(page, 'two'), { x: header.x, y: header.y + 4 });
  await expect.poll(() => shownTasks(page)).toEqual(['one', 'three', 'two', 'later one']);
  await expect
    .poll(() => storedText(devserver, host.accessToken, id))
    .toBe('## Current\n\n- [ ] one\n- [ ] three\n\n## Later\n\n- [ ] two\n- [ ] later one');
});

test('the dragged row is drawn larger and the others faded while the drag lasts', async ({
  page,
}) => {
  await openList(page, LIST);
  const start = await centre(row(page, 'one'));
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.waitForTimeout(200);
  await page.mouse.move(start.x, start.y + 30, { steps: 5 });
  const dragged = page.locator('[data-dragging]');
  await expect(dragged).toHaveCount(1);
  expect(await dragged.evaluate((element) => element.style.transform)).toContain('scaleX(1.02)');
  expect(await row(page, 'three').evaluate((element) => getComputedStyle(element).opacity)).toBe(
    '0.75',
  );
  await page.mouse.up();
  await expect(page.locator('[data-dragging]')).toHaveCount(0);
  await expect(row(page, 'three')).toHaveCSS('opacity', '1');
});

test('a drag that moved does not also tick the box it ends on', async ({ page }) => {
  await openList(page, LIST);
  const box = page.getByRole('checkbox', { name: 'one', exact: true });
  const start = await centre(box);
  // Down and back: the row is dropped where it was, right under the pointer.
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.waitForTimeout(200);
  await page.mouse.move(start.x, start.y + 40, { steps: 6 });
  await page.mouse.move(start.x, start.y, { steps: 6 });
  await page.mouse.up();
  await page.waitForTimeout(400);
  expect(await shownTasks(page)).toEqual(['one', 'two', 'three', 'later one']);
  await expect(page.getByRole('checkbox', { checked: true })).toHaveCount(0);
  // The next press counts again.
  await page.getByRole('checkbox', { name: 'two', exact: true }).click();
  await expect(page.getByRole('checkbox', { name: 'two', exact: true })).toBeChecked();
});

test('a slow click still ticks, and a hold without moving writes the list again', async ({
  page,
}) => {
  const id = await openList(page, LIST);
  const before = host.apiCalls.filter((method) => method === 'documents.update').length;
  const box = await centre(page.getByRole('checkbox', { name: 'two', exact: true }));
  await page.mouse.move(box.x, box.y);
  await page.mouse.down();
  await page.waitForTimeout(250);
  await page.mouse.up();
  await expect(page.getByRole('checkbox', { name: 'two', exact: true })).toBeChecked();
  await expect
    .poll(() => host.apiCalls.filter((method) => method === 'documents.update').length)
    .toBe(before + 1);
  expect(await storedText(devserver, host.accessToken, id)).toContain('- [x] two');
});

test('a task can be moved with the keyboard', async ({ page }) => {
  const id = await openList(page, LIST);
  await row(page, 'one').focus();
  await page.keyboard.press('Space');
  await page.waitForTimeout(100);
  await page.keyboard.press('ArrowDown');
  await page.waitForTimeout(300);
  await page.keyboard.press('Space');
  await expect.poll(() => shownTasks(page)).toEqual(['two', 'one', 'three', 'later one']);
  await expect
    .poll(() => storedText(devserver, host.accessToken, id))
    .toContain('- [ ] two\n- [ ] one\n- [ ] three');
});

test('the task being edited is not a handle', async ({ page }) => {
  await openList(page, LIST);
  await page.getByRole('button', { name: 'one', exact: true }).click();
  const field = page.getByRole('textbox', { name: 'Task text' });
  await expect(field).toBeFocused();
  const editedRow = page.getByRole('listitem').filter({ has: field });
  expect(await editedRow.getAttribute('tabindex')).toBeNull();
  const below = await centre(row(page, 'three'));
  const start = await centre(page.getByRole('button', { name: 'More actions' }).first());
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.waitForTimeout(200);
  await page.mouse.move(below.x, below.y + 10, { steps: 10 });
  await page.mouse.up();
  await expect(page.locator('[data-dragging]')).toHaveCount(0);
  expect(await shownTasks(page)).toEqual(['one', 'two', 'three', 'later one']);
});

test('the list scrolls by itself while a task is dragged near its bottom edge', async ({
  page,
}) => {
  await page.setViewportSize({ width: 800, height: 500 });
  const many = Array.from({ length: 40 }, (_, index) => `- [ ] task ${index + 1}`).join('\n');
  await openList(page, `## Current\n\n${many}`);
  const list = page.locator('[data-todo-scroll]');
  const edge = (await list.boundingBox())!;
  const start = await centre(row(page, 'task 1'));
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.waitForTimeout(200);
  await page.mouse.move(start.x, edge.y + edge.height - 5, { steps: 15 });
  await expect.poll(() => list.evaluate((element) => element.scrollTop)).toBeGreaterThan(100);
  await page.mouse.up();
});

// A desktop window gets maximised: the rows keep a readable width in the middle of it, with the
// title, the account button and each section's count and add button over the same column.
test('on a wide window the list keeps a readable column in the middle', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await openList(page, LIST);
  const box = async (locator: Locator) => (await locator.boundingBox())!;
  const column = await box(row(page, 'one'));
  expect(column.width).toBe(640);
  expect(column.x).toBe((1280 - 640) / 2);
  const right = column.x + column.width;
  expect((await box(page.getByRole('heading', { level: 1 }))).x).toBe(column.x);
  expect((await box(page.getByRole('button', { name: 'Section Current' }))).x).toBe(column.x);
  // The buttons' touch areas reach a few pixels past the edge of what they sit on.
  for (const button of [
    page.getByRole('button', { name: 'Add a task in Current' }),
    page.getByRole('button', { name: /^Account/ }),
  ]) {
    const edge = await box(button);
    expect(Math.abs(edge.x + edge.width - right)).toBeLessThanOrEqual(8);
  }

  // On a narrow window the column takes the whole width, as before.
  await page.setViewportSize({ width: 460, height: 800 });
  await expect.poll(async () => (await box(row(page, 'one'))).width).toBe(460 - 40);
});

test('scrolling up past the top with the wheel refreshes the list', async ({ page }) => {
  const id = await openList(page, LIST);
  await writeOnServer(devserver, host.accessToken, id, '## Current\n\n- [ ] from elsewhere');
  const list = await centre(page.locator('[data-todo-scroll]'));
  await page.mouse.move(list.x, list.y);
  await page.mouse.wheel(0, -70);
  await page.waitForTimeout(30);
  await page.mouse.wheel(0, -70);
  await expect.poll(() => shownTasks(page)).toEqual(['from elsewhere']);
});

test('text typed with backslashes and line breaks comes back from the server as typed', async ({
  page,
}) => {
  const id = await openList(page, LIST);
  const writes = () => host.apiCalls.filter((method) => method === 'documents.update').length;
  const before = writes();
  await page.getByRole('button', { name: 'Add a task in Later' }).click();
  const field = page.getByRole('dialog', { name: 'New task' }).getByRole('textbox');
  await field.pressSequentially('C:\\path\\new');
  await field.press('Enter');
  await page.getByRole('button', { name: 'Add a task in Later' }).click();
  await field.pressSequentially('first line');
  await field.press('Shift+Enter');
  await field.pressSequentially('second line');
  await field.press('Enter');
  await expect.poll(writes).toBe(before + 1);
  expect(await storedText(devserver, host.accessToken, id)).toContain(
    '- [ ] later one\n- [ ] C:\\\\path\\\\new\n- [ ] first line\\nsecond line',
  );

  // Read back from the server, the list shows what was typed and has nothing new to write.
  await page.reload();
  await expect(page.getByRole('checkbox', { name: 'C:\\path\\new', exact: true })).toBeVisible();
  await expect(page.getByRole('button', { name: 'C:\\path\\new', exact: true })).toHaveText(
    'C:\\path\\new',
  );
  await expect(page.getByRole('checkbox', { name: 'first line\nsecond line' })).toBeVisible();
  await page.keyboard.press('F5');
  await expect(page.getByText('synced')).toBeVisible();
  await page.waitForTimeout(1500);
  expect(writes()).toBe(before + 1);
});

// --- Long lists: only the rows in view are in the page -----------------------------------------

/** `count` open tasks named "task 1", "task 2", … */
const openTasks = (count: number, from = 1) =>
  Array.from({ length: count }, (_, index) => `- [ ] task ${from + index}`).join('\n');

const scroller = (page: Page) => page.locator('[data-todo-scroll]');

test('a list of 2,000 tasks keeps only the rows in view in the page, and shows any of them when scrolled to', async ({
  page,
}) => {
  await openList(
    page,
    `## Current\n\n${openTasks(1500)}\n\n## Later\n\n${openTasks(400, 1501)}\n\n## Recent completed\n\n- [x] the very last`,
  );
  const rows = page.getByRole('listitem');
  expect(await rows.count()).toBeLessThan(80);
  expect(await rows.first().getAttribute('aria-setsize')).toBe('1904');

  await scroller(page).evaluate((element) => element.scrollTo(0, element.scrollHeight));
  await expect(page.getByRole('checkbox', { name: 'the very last' })).toBeVisible();
  expect(await rows.count()).toBeLessThan(80);
  await expect(page.getByRole('checkbox', { name: 'task 1', exact: true })).toHaveCount(0);
});

test('in a long list, a task dragged to the top edge scrolls the list and lands in the section it is dropped in', async ({
  page,
}) => {
  await page.setViewportSize({ width: 800, height: 600 });
  const id = await openList(
    page,
    `## Current\n\n${openTasks(200)}\n\n## Later\n\n- [ ] later one\n- [ ] later two`,
  );
  const list = scroller(page);
  await list.evaluate((element) => element.scrollTo(0, element.scrollHeight));
  const edge = (await list.boundingBox())!;
  const start = await centre(row(page, 'later one'));
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.waitForTimeout(200);
  await page.mouse.move(start.x, edge.y + 3, { steps: 15 });
  await expect
    .poll(() => list.evaluate((element) => element.scrollTop), { timeout: 20_000 })
    .toBe(0);
  // Back down just under the first header: the first place in Current.
  const header = await centre(page.getByRole('listitem').filter({ hasText: 'Current' }).first());
  await page.mouse.move(start.x, header.y + 20, { steps: 10 });
  await page.waitForTimeout(100);
  await page.mouse.up();
  await expect
    .poll(() => storedText(devserver, host.accessToken, id))
    .toBe(`## Current\n\n- [ ] later one\n${openTasks(200)}\n\n## Later\n\n- [ ] later two`);
});

test('a task moved with the keyboard past the bottom of the view scrolls it along', async ({
  page,
}) => {
  await page.setViewportSize({ width: 800, height: 500 });
  const id = await openList(page, `## Current\n\n${openTasks(60)}`);
  await row(page, 'task 2').focus();
  await page.keyboard.press('Space');
  await page.waitForTimeout(100);
  for (let step = 0; step < 20; step += 1) {
    await page.keyboard.press('ArrowDown');
    await page.waitForTimeout(60);
  }
  await page.waitForTimeout(300);
  await page.keyboard.press('Space');
  expect(await scroller(page).evaluate((element) => element.scrollTop)).toBeGreaterThan(0);
  // Some presses scroll the list rather than move the task (the library's way near an edge), so
  // the task lands some way past the first screenful of rows rather than exactly 20 down.
  const placeOfTask2 = async () => {
    const text = await storedText(devserver, host.accessToken, id);
    const tasks = text.split('\n').filter((line) => line.startsWith('- [ ]'));
    return tasks.indexOf('- [ ] task 2');
  };
  await expect.poll(placeOfTask2).toBeGreaterThan(12);
  expect(await shownTasks(page)).toContain('task 2');
});

test('the task being edited stays in the page while the list scrolls away, and its edit is kept', async ({
  page,
}) => {
  const id = await openList(page, `## Current\n\n${openTasks(300)}`);
  await page.getByRole('button', { name: 'task 3', exact: true }).click();
  const field = page.getByRole('textbox', { name: 'Task text' });
  await field.pressSequentially(' and more');
  await scroller(page).evaluate((element) => element.scrollTo(0, element.scrollHeight));
  await expect(page.getByRole('checkbox', { name: 'task 300' })).toBeVisible();
  await expect(field).toBeFocused();
  await page.getByRole('heading', { name: 'Tasks' }).click();
  await expect
    .poll(() => storedText(devserver, host.accessToken, id))
    .toContain('- [ ] task 2\n- [ ] task 3 and more\n- [ ] task 4');
});

test('the list keeps its place when the notes tab is shown and left again', async ({ page }) => {
  await openList(page, `## Current\n\n${openTasks(500)}`);
  const top = await page.getByRole('checkbox').first().getAttribute('aria-label');
  await scroller(page).evaluate((element) => element.scrollTo(0, 6000));
  // The list draws the rows of the new place in the frame after the scroll.
  await expect(page.getByRole('checkbox').first()).not.toHaveAttribute('aria-label', top!);
  const shown = await page.getByRole('checkbox').first().getAttribute('aria-label');
  await page.getByRole('tab', { name: 'notes' }).click();
  await page.getByRole('tab', { name: 'tasks' }).click();
  expect(await scroller(page).evaluate((element) => element.scrollTop)).toBe(6000);
  expect(await page.getByRole('checkbox').first().getAttribute('aria-label')).toBe(shown);
});
