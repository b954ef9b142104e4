import { expect, test, type Page } from '@playwright/test';
import { storedText, writeOnServer } from '../devserver';
import { buildHarness, type BuiltHarness } from './buildHarness';
import { DevserverHost, startDevserver, type Devserver } from './devserverHost';
import { serveDirectory, type StaticServer } from './staticServer';

// The note screen in Chromium against the local Outline-compatible server: the rich input is a
// content-editable area whose caret, selection and keys only a real browser has.

const ADA = 'ada@example.com';

test.use({ locale: 'en-US' });

let harness: BuiltHarness;
let pages: StaticServer;
let devserver: Devserver;
let host: DevserverHost;

test.beforeAll(async () => {
  harness = await buildHarness('note.html');
  pages = await serveDirectory(harness.directory);
});

test.afterAll(async () => {
  await pages.close();
  await harness.remove();
});

test.beforeEach(async ({ page }) => {
  devserver = await startDevserver(ADA);
  host = new DevserverHost(devserver);
  await host.attach(page);
  await host.signIn();
});

test.afterEach(async () => {
  await devserver.stop();
});

interface Created {
  data: { id: string };
}

/** A note on the server with `text`, opened in the harness. Returns its id. */
async function openNote(page: Page, text: string, title = 'Plans'): Promise<string> {
  const collection = (await host.api('collections.create', { name: 'Notes' })).body as Created;
  const created = await host.api('documents.create', {
    title,
    text,
    collectionId: collection.data.id,
    publish: true,
  });
  const { id } = (created.body as Created).data;
  await page.goto(`${pages.origin}/note.html?id=${id}`);
  await expect(page.locator('[data-status="synced"]')).toBeVisible();
  return id;
}

const stored = (id: string) => storedText(devserver, host.accessToken, id);
const block = (page: Page, index: number) => page.locator('[data-block-id]').nth(index);
const input = (page: Page) => page.getByRole('textbox', { name: 'Note content' });

/** The caret in the focused input as visible offsets, read the way the editor reads it. */
function caretOf(page: Page) {
  return input(page).evaluate((area) => {
    const selection = document.getSelection()!;
    const range = document.createRange();
    range.selectNodeContents(area);
    range.setEnd(selection.focusNode!, selection.focusOffset);
    return range.toString().length;
  });
}

test('types into a paragraph with marks it shows, and stores them as Markdown', async ({
  page,
}) => {
  const id = await openNote(page, 'First line\n\nSecond');
  await block(page, 1).getByText('Second').click();
  await expect(input(page)).toBeFocused();
  await page.keyboard.press('End');
  await page.keyboard.type(' and **bold**');
  await expect(input(page).locator('[data-marks="strong"]')).toHaveText('bold');
  await expect(input(page)).toHaveText('Second and bold');
  await expect.poll(() => stored(id)).toBe('First line\n\nSecond and **bold**');
});

test('puts the caret where a formatted block was clicked', async ({ page }) => {
  await openNote(page, 'Some **strong** words here');
  // Just before the "w" of "words": visible offset 12.
  const at = await block(page, 0).evaluate((row) => {
    const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const index = node.textContent!.indexOf('words');
      if (index < 0) continue;
      const range = document.createRange();
      range.setStart(node, index);
      range.setEnd(node, index + 1);
      const { left, top, height } = range.getBoundingClientRect();
      return { x: left + 1, y: top + height / 2 };
    }
    throw new Error('no "words"');
  });
  await page.mouse.click(at.x, at.y);
  await expect(input(page)).toBeFocused();
  expect(await caretOf(page)).toBe(12);
  await page.keyboard.type('new ');
  await expect(input(page)).toHaveText('Some strong new words here');
});

test('Enter splits a bold word, Backspace joins it again, and the caret follows', async ({
  page,
}) => {
  const id = await openNote(page, '**together**');
  await block(page, 0).click();
  await page.keyboard.press('End');
  for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Enter');
  await expect(page.locator('[data-block-id]')).toHaveCount(2);
  await expect.poll(() => stored(id)).toBe('**toge**\n\n**ther**');
  expect(await caretOf(page)).toBe(0);
  await page.keyboard.press('Backspace');
  await expect(page.locator('[data-block-id]')).toHaveCount(1);
  expect(await caretOf(page)).toBe(4);
  await expect.poll(() => stored(id)).toBe('**together**');
  await page.keyboard.type('-');
  await expect.poll(() => stored(id)).toBe('**toge-ther**');
});

test('typing shortcuts make headings, lists, tasks and rules as the characters are typed', async ({
  page,
}) => {
  const id = await openNote(page, '');
  await page.getByRole('button', { name: 'Keep writing' }).click();
  await page.keyboard.type('# Title\nbuy:\n- milk\n[ ] call\n\n\n---');
  await page.keyboard.type('after the rule');
  const types = () =>
    page
      .locator('[data-block-id]')
      .evaluateAll((rows) => rows.map((row) => row.getAttribute('data-block-type')));
  await expect.poll(types).toEqual(['heading', 'paragraph', 'list', 'list', 'rule', 'paragraph']);
  await expect(page.getByRole('checkbox', { name: 'call' })).toBeVisible();
  await expect.poll(() => stored(id)).toContain('# Title');
  await expect.poll(() => stored(id)).toContain('after the rule');
});

test('Ctrl+B makes the selection bold and Ctrl+Z takes it back, without formatting of the browser', async ({
  page,
}) => {
  const id = await openNote(page, 'make this bold');
  await block(page, 0).click();
  await page.keyboard.press('End');
  for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+ArrowLeft');
  await page.keyboard.press('Control+b');
  await expect.poll(() => stored(id)).toBe('make this **bold**');
  await expect(input(page).locator('b, strong')).toHaveCount(0);
  await page.keyboard.press('Control+z');
  await expect.poll(() => stored(id)).toBe('make this bold');
  await page.keyboard.press('Control+Shift+z');
  await expect.poll(() => stored(id)).toBe('make this **bold**');
  await page.keyboard.press('Control+u');
  await expect(input(page).locator('u')).toHaveCount(0);
});

test('undoes a run of typing with Ctrl+Z, as a text field does', async ({ page }) => {
  const id = await openNote(page, 'start');
  await block(page, 0).click();
  await page.keyboard.press('End');
  await page.keyboard.type(' of something');
  await expect.poll(() => stored(id)).toBe('start of something');
  await page.keyboard.press('Control+z');
  await expect(input(page)).toHaveText('start');
  await page.keyboard.press('Control+y');
  await expect(input(page)).toHaveText('start of something');
});

test('pastes plain text only: markup from the clipboard never gets in', async ({ page }) => {
  const id = await openNote(page, 'a');
  const remote: string[] = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(pages.origin)) remote.push(request.url());
  });
  await block(page, 0).click();
  await page.keyboard.press('End');
  await input(page).evaluate((area) => {
    const data = new DataTransfer();
    data.setData('text/html', '<b>bold</b><img src="http://example.invalid/track.png">');
    data.setData('text/plain', ' one\r\ntwo\nthree');
    area.dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
    );
  });
  await expect.poll(() => stored(id)).toBe('a one\n\ntwo\\nthree');
  await expect(page.locator('img')).toHaveCount(0);
  expect(remote.filter((url) => url.includes('example.invalid'))).toEqual([]);
});

test('the toolbar sets kinds and links, and shows what is active at the caret', async ({
  page,
}) => {
  const id = await openNote(page, 'Heading soon\n\nsee docs');
  await block(page, 0).click();
  await page.getByRole('button', { name: 'Large heading' }).click();
  await expect(page.getByRole('button', { name: 'Large heading' })).toHaveAttribute(
    'aria-pressed',
    'true',
  );
  await expect(input(page)).toBeFocused();
  await expect.poll(() => stored(id)).toBe('# Heading soon\n\nsee docs');

  await block(page, 1).click();
  await page.keyboard.press('End');
  for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+ArrowLeft');
  await page.getByRole('button', { name: 'Link', exact: true }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByText('docs')).toBeVisible();
  await dialog.getByRole('textbox', { name: 'Link address' }).fill('example.org/docs');
  await page.keyboard.press('Enter');
  await expect
    .poll(() => stored(id))
    .toBe('# Heading soon\n\nsee [docs](https://example.org/docs)');
  await expect(input(page)).toBeFocused();

  await page.keyboard.press('Home');
  await page.getByRole('button', { name: 'Bold' }).click();
  await expect(page.getByRole('button', { name: 'Bold' })).toHaveAttribute('aria-pressed', 'true');
  await page.keyboard.type('Now');
  await expect
    .poll(() => stored(id))
    .toBe('# Heading soon\n\n**Now**see [docs](https://example.org/docs)');
});

test('opens web links in a new window and nothing else, and runs nothing from the note', async ({
  page,
}) => {
  await openNote(
    page,
    [
      '[site](https://example.org/page) [bad](tel:+390612345) [js](javascript:window.ran=1)',
      '',
      '<script>window.ran = 2</script> <img src=x onerror="window.ran=3">',
      '',
      '![pic](https://example.invalid/pic.png)',
      '',
      '| a | b |',
      '|---|---|',
      '| <img src=x onerror="window.ran=4"> | 2 |',
    ].join('\n'),
  );
  const requests: string[] = [];
  page.on('request', (request) => requests.push(request.url()));
  await page
    .context()
    .route('https://example.org/**', (route) => route.fulfill({ body: 'elsewhere' }));
  const popup = page.waitForEvent('popup');
  await page.getByRole('link', { name: 'site' }).click();
  expect((await popup).url()).toBe('https://example.org/page');

  await page.getByRole('link', { name: 'bad' }).click({ force: true });
  // The server keeps a javascript: link only as text; either way no link in the page has it.
  expect(await page.locator('a[href^="javascript"], a[href^="tel"]').count()).toBe(0);
  await expect(page.getByRole('button', { name: 'pic' })).toBeVisible();
  await expect(
    page.getByRole('cell', { name: '<img src=x onerror="window.ran=4">' }),
  ).toBeVisible();
  await page.waitForTimeout(300);
  expect(await page.evaluate(() => (window as { ran?: number }).ran)).toBeUndefined();
  expect(await page.locator('[data-note-scroll] :is(script, img, iframe)').count()).toBe(0);
  expect(requests.filter((url) => url.includes('example.invalid'))).toEqual([]);
  expect(page.context().pages()).toHaveLength(2);
});

test('keeps the caret and the focus through a poll that brings nothing new', async ({ page }) => {
  const id = await openNote(page, 'keep me here');
  await block(page, 0).click();
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.evaluate(() =>
    (
      window as unknown as { __TARN_AUTOMATION__: { nudge(k: string): void } }
    ).__TARN_AUTOMATION__.nudge('documents'),
  );
  await page.waitForTimeout(1500);
  await expect(input(page)).toBeFocused();
  expect(await caretOf(page)).toBe(2);
  // A change from elsewhere, on the other hand, is shown once the user has been idle.
  await writeOnServer(devserver, host.accessToken, id, 'changed elsewhere');
  await page.evaluate(() =>
    (
      window as unknown as { __TARN_AUTOMATION__: { nudge(k: string): void } }
    ).__TARN_AUTOMATION__.nudge('documents'),
  );
  await expect(block(page, 0)).toHaveText('changed elsewhere');
});

test('Escape goes back, after the last edit is saved', async ({ page }) => {
  const id = await openNote(page, 'text');
  await block(page, 0).click();
  await page.keyboard.press('End');
  await page.keyboard.type('!');
  await page.keyboard.press('Escape');
  await expect(page.locator('body')).toHaveAttribute('data-closed', '1');
  expect(await stored(id)).toBe('text!');
});

test('a long note draws the rows in view, keeps the one being edited, and saves where it was typed', async ({
  page,
}) => {
  const text = Array.from({ length: 600 }, (_, index) => `Paragraph ${index}`).join('\n\n');
  const id = await openNote(page, text);
  const rows = page.locator('[data-block-id]');
  await expect(rows.first()).toHaveText('Paragraph 0');
  expect(await rows.count()).toBeLessThan(100);

  await page.getByText('Paragraph 3', { exact: true }).click();
  await page.keyboard.press('End');
  await page.keyboard.type(' edited');
  // Scrolled far away, the block being edited stays in the page and takes what is typed.
  await page.locator('[data-note-scroll]').evaluate((scroller) => scroller.scrollTo(0, 12_000));
  await expect(page.getByText(/^Paragraph 3\d\d$/).first()).toBeVisible();
  await page.keyboard.type('!');
  await expect.poll(() => stored(id)).toContain('Paragraph 3 edited!\n\nParagraph 4');

  // The end of the note, then a new block after the last one.
  await page.locator('[data-note-scroll]').evaluate((scroller) => scroller.scrollTo(0, 1e7));
  await expect(page.getByText('Paragraph 599', { exact: true })).toBeVisible();
  await page.getByRole('button', { name: 'Keep writing' }).click();
  await page.keyboard.type('the end');
  await expect(input(page)).toBeInViewport();
  await expect.poll(() => stored(id)).toMatch(/Paragraph 599\n\nthe end$/);
});
