// @vitest-environment node
// The real tarn at the keyboard and at two window widths: the window's shortcuts, and the notes
// tab showing the list and the open note side by side on a wide window, one column on a narrow.
import { Key } from 'selenium-webdriver';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startDevserver, writeOnServer, type Devserver } from '../devserver';
import { countOf, element, pressKey } from './appScreen';
import { noteTitle } from './noteScreen';
import { apiData, noteRow } from './notesTab';
import { ADA, endTest, signIn, startTarn, todoDocumentId } from './outlineSession';
import type { TarnApp } from './tarnApp';

let server: Devserver;
let token: string;
let app: TarnApp | null = null;

beforeEach(async () => {
  server = await startDevserver({ autoApprove: ADA });
  token = await server.mintToken(ADA);
});

afterEach(async (context) => {
  await endTest(context, app, server);
  app = null;
});

/** Starts tarn and signs in, with the window `width` pixels wide. */
async function start(width: number): Promise<TarnApp> {
  const tarn = await startTarn(server);
  app = tarn;
  await tarn.driver.manage().window().setRect({ x: 0, y: 0, width, height: 760 });
  await signIn(tarn);
  return tarn;
}

/** Ctrl held while `key` is pressed. */
async function withCtrl(tarn: TarnApp, key: string) {
  await tarn.driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
}

const selectedTab = (tarn: TarnApp) =>
  tarn.execute<string | null>(
    `return document.querySelector('[role="tab"][aria-selected="true"]')?.textContent ?? null;`,
  );

/** Two notes in a new collection "Garden". */
async function makeNotes() {
  const collection = await apiData(server, token, 'collections.create', { name: 'Garden' });
  for (const title of ['Tomatoes', 'Tools']) {
    await apiData(server, token, 'documents.create', {
      title,
      text: `About ${title.toLowerCase()}.`,
      collectionId: collection.id,
      publish: true,
    });
  }
}

/** Where an element is on the page. */
const boxOf = (tarn: TarnApp, script: string) =>
  tarn.execute<{ left: number; right: number }>(
    `const box = (${script}).getBoundingClientRect(); return { left: box.left, right: box.right };`,
  );

describe('the notes tab at two widths', () => {
  it('shows the list and the open note side by side on a wide window, one column on a narrow one', async () => {
    await makeNotes();
    const tarn = await start(1280);
    await withCtrl(tarn, '2');
    await (await noteRow(tarn, 'Tomatoes')).click();
    await expect.poll(() => noteTitle(tarn)).toBe('Tomatoes');
    // The list stays in view at the left of the note, its open row marked.
    await noteRow(tarn, 'Tools');
    expect(
      await tarn.execute(
        `return document.querySelector('[aria-current="true"]')?.textContent ?? null;`,
      ),
    ).toBe('Tomatoes');
    const list = await boxOf(tarn, `document.querySelector('[data-notes-list-pane]')`);
    const note = await boxOf(tarn, `document.querySelector('[data-note-pane]')`);
    expect(note.left).toBeGreaterThanOrEqual(list.right);

    // Another row takes the note's place.
    await (await noteRow(tarn, 'Tools')).click();
    await expect.poll(() => noteTitle(tarn)).toBe('Tools');

    // Narrowed, the note fills the window over the list, and Back shows the list again.
    await tarn.driver.manage().window().setRect({ width: 520, height: 760 });
    await expect.poll(() => countOf(tarn, 'button', 'Tomatoes')).toBe(0);
    expect(await noteTitle(tarn)).toBe('Tools');
    await pressKey(tarn, Key.ESCAPE);
    await noteRow(tarn, 'Tomatoes');
    expect(await countOf(tarn, 'textbox', 'Note title')).toBe(0);
  });
});

describe('the window shortcuts', () => {
  it('switch tabs, add a task or a note, refresh, list themselves, and Escape closes', async () => {
    const tarn = await start(460);
    expect(await selectedTab(tarn)).toBe('tasks');

    await withCtrl(tarn, 'n');
    await element(tarn, 'dialog', 'New task');
    await pressKey(tarn, Key.ESCAPE);
    await expect.poll(() => countOf(tarn, 'dialog', null)).toBe(0);

    // F5 fetches a list changed elsewhere.
    await writeOnServer(
      server,
      token,
      await todoDocumentId(tarn),
      '## Current\n\n- [ ] from the phone\n\n## Recent completed',
    );
    await pressKey(tarn, Key.F5);
    await element(tarn, 'checkbox', 'from the phone');

    await withCtrl(tarn, '2');
    await expect.poll(() => selectedTab(tarn)).toBe('notes');
    await noteRow(tarn, 'Tasks');
    // Ctrl+R fetches a note made elsewhere.
    await makeNotes();
    await withCtrl(tarn, 'r');
    await noteRow(tarn, 'Tomatoes');

    await withCtrl(tarn, 'n');
    await expect.poll(() => noteTitle(tarn)).toBe('');
    await pressKey(tarn, Key.ESCAPE);
    await expect.poll(() => countOf(tarn, 'textbox', 'Note title')).toBe(0);

    // Ctrl+? as typed on a US keyboard: Ctrl+Shift+/.
    await tarn.driver
      .actions()
      .keyDown(Key.CONTROL)
      .keyDown(Key.SHIFT)
      .sendKeys('/')
      .keyUp(Key.SHIFT)
      .keyUp(Key.CONTROL)
      .perform();
    const list = await element(tarn, 'dialog', 'Keyboard shortcuts');
    expect(await tarn.execute<string>('return arguments[0].textContent;', list)).toContain(
      'Ctrl+Q',
    );
    await pressKey(tarn, Key.ESCAPE);
    await expect.poll(() => countOf(tarn, 'dialog', null)).toBe(0);

    await withCtrl(tarn, '1');
    await expect.poll(() => selectedTab(tarn)).toBe('tasks');
  });
});
