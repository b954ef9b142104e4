// @vitest-environment node
// Writing notes in the real tarn, signed in to the local Outline devserver, with notes opened
// from the notes tab as a user opens them. Every expectation about what was saved is checked
// against the Markdown the server holds, which the devserver rewrites as Outline does.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startDevserver, storedText, writeOnServer, type Devserver } from '../devserver';
import { countOf, element, nudgePoll, press, pressKey, typeText } from './appScreen';
import { editBlock, editedBlock, noteStatus, noteTitle, shownBlocks } from './noteScreen';
import { apiData, noteRow, openNotesTab } from './notesTab';
import { parseMarkdown } from '../../notes/format/parseMarkdown';
import type { InlineElement } from '../../notes/format/parseInline';
import { ADA, endTest, signIn, startTarn } from './outlineSession';
import { temporaryDirectory, type TarnApp } from './tarnApp';

const BRUNO = 'bruno@example.com';
/** The demo seed's team collection, which Ada and Bruno can both edit. */
const WELCOME = '5eed0000-0000-4000-8000-000000001001';
/** A save reads the server's revision first once its last check is this old. */
const REVISION_CHECK_MS = 10_000;
/** A change found by polling is shown once the last local edit is this old. */
const REMOTE_QUIET_MS = 15_000;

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

const stored = (id: string) => storedText(server, token, id);
const pause = (ms: number) => new Promise((resume) => setTimeout(resume, ms));

/** A note in the team collection, made on the server before tarn opens it. */
async function makeNote(title: string, text: string): Promise<string> {
  const created = await apiData(server, token, 'documents.create', {
    title,
    text,
    collectionId: WELCOME,
    publish: true,
  });
  return created.id;
}

/** Starts tarn signed in and opens the note titled `title` from the notes tab. */
async function openNote(title: string, env?: Record<string, string>): Promise<TarnApp> {
  const tarn = await startTarn(server, { env });
  app = tarn;
  await signIn(tarn);
  await openNotesTab(tarn);
  await reopen(tarn, title);
  return tarn;
}

/** Opens the note titled `title` from the list of the notes tab. */
async function reopen(tarn: TarnApp, title: string): Promise<void> {
  await (await noteRow(tarn, title)).click();
  await expect.poll(() => noteTitle(tarn)).toBe(title);
  await expect.poll(() => noteStatus(tarn)).toBe('synced');
}

/** Types at the end of the open note, in a new block made by its tail area. */
async function typeAtEnd(tarn: TarnApp, text: string): Promise<void> {
  await press(tarn, 'button', 'Keep writing');
  await element(tarn, 'textbox', 'Note content');
  await typeText(tarn, text);
}

/** The visible text of inline elements. */
const plain = (nodes: readonly InlineElement[]): string =>
  nodes.map((node) => ('children' in node ? plain(node.children) : node.text)).join('');

/**
 * What a Markdown text reads as, block by block: the kind and the visible text, with a task's
 * box. Bullet characters, blank lines and delimiters are left out: Outline writes them its own
 * way, and a reader does not see them.
 */
function readAs(markdown: string) {
  return parseMarkdown(markdown).map((block) => {
    if (block.type === 'code') return { type: 'code', text: block.text };
    if (block.type === 'listItem') {
      return { type: 'item', text: plain(block.children), checked: block.checked };
    }
    if ('children' in block) return { type: block.type, text: plain(block.children) };
    return { type: block.type };
  });
}

/** Selects the `count` characters before the caret, as Shift+Left does. */
async function selectBack(tarn: TarnApp, count: number): Promise<void> {
  const actions = tarn.driver.actions().keyDown(Key.SHIFT);
  for (let i = 0; i < count; i++) actions.sendKeys(Key.ARROW_LEFT);
  await actions.keyUp(Key.SHIFT).perform();
}

describe('the note editor', () => {
  it('writes headings, lists, a task, marks, a link and code, and shows them again after reopening', async () => {
    const id = await makeNote('Trip', '');
    const tarn = await openNote('Trip');
    await typeAtEnd(
      tarn,
      '# Packing\n- boots\nsocks\n\nThen:\n[ ] book the train\n\n\nTravel **light**',
    );
    // Bold goes on with the next characters until it is turned off.
    await tarn.driver.actions().keyDown(Key.CONTROL).sendKeys('b').keyUp(Key.CONTROL).perform();
    await typeText(tarn, ', see map');
    await selectBack(tarn, 3);
    await press(tarn, 'button', 'Link');
    await element(tarn, 'textbox', 'Link address');
    await typeText(tarn, 'maps.example.org/alps\n');
    await pressKey(tarn, Key.END);
    await typeText(tarn, '\n```steps = 12\n\n');
    const expected = [
      { type: 'heading', text: 'Packing' },
      { type: 'item', text: 'boots', checked: null },
      { type: 'item', text: 'socks', checked: null },
      { type: 'paragraph', text: 'Then:' },
      { type: 'item', text: 'book the train', checked: false },
      { type: 'paragraph', text: 'Travel light, see map' },
      { type: 'code', text: 'steps = 12' },
    ];
    await expect.poll(async () => readAs(await stored(id))).toEqual(expected);
    const markdown = await stored(id);
    expect(markdown).toMatch(/^# Packing\n/);
    expect(markdown).toContain('Travel **light**, see [map](https://maps.example.org/alps)');
    expect(markdown).toContain('```\nsteps = 12\n```');
    await expect.poll(() => noteStatus(tarn)).toBe('synced');

    await press(tarn, 'button', 'Back to notes');
    await reopen(tarn, 'Trip');
    expect(await shownBlocks(tarn)).toEqual([
      { type: 'heading', text: 'Packing' },
      { type: 'list', text: 'boots' },
      { type: 'list', text: 'socks' },
      { type: 'paragraph', text: 'Then:' },
      { type: 'list', text: 'book the train' },
      { type: 'paragraph', text: 'Travel light, see map' },
      { type: 'code', text: 'steps = 12' },
    ]);
    await element(tarn, 'checkbox', 'book the train');
    await element(tarn, 'link', 'map');
  });

  it('opens the links of a note in the system browser, and only web and mail links', async () => {
    const log = join(temporaryDirectory('tarn-browser-log-'), 'opened');
    // The server keeps a tel: link (it escapes javascript: and data: ones into plain text).
    await makeNote('Links', '[site](https://example.org/page) and [call](tel:+390612345)');
    const tarn = await openNote('Links', { TARN_BROWSER_LOG: log });
    await press(tarn, 'link', 'site');
    await expect
      .poll(() => (existsSync(log) ? readFileSync(log, 'utf8') : ''))
      .toContain('https://example.org/page\n');
    await (await element(tarn, 'link', 'call')).click();
    await pause(1000);
    expect(readFileSync(log, 'utf8')).not.toContain('tel:');
    // The note stays open and nobody started editing it.
    expect(await countOf(tarn, 'textbox', 'Note content')).toBe(0);
  });

  it('keeps what was typed without a connection and sends it once the server is back', async () => {
    const id = await makeNote('Offline', 'Before');
    const tarn = await openNote('Offline');
    await server.admin('faults/offline', {});
    await editBlock(tarn, 'Before');
    await typeText(tarn, ' and during');
    await element(tarn, 'button', 'waiting');

    await server.admin('faults/online', {});
    await nudgePoll(tarn);
    await expect.poll(() => stored(id)).toBe('Before and during');
    await expect.poll(() => noteStatus(tarn)).toBe('synced');
  });

  it.each([
    ['reload takes the other change and drops this one', 'Reload (your changes are lost)'],
    ['overwrite writes this change over the other', 'Overwrite'],
  ])('shows a change by another user as a conflict: %s', async (_name, choice) => {
    const id = await makeNote('Shared', 'Agenda');
    const tarn = await openNote('Shared');
    const bruno = await server.mintToken(BRUNO);
    await writeOnServer(server, bruno, id, 'Agenda by Bruno');
    await pause(REVISION_CHECK_MS);
    await editBlock(tarn, 'Agenda');
    await typeText(tarn, ' by Ada');
    await expect.poll(() => noteStatus(tarn)).toBe('conflict');
    expect(await tarn.execute('return document.body.innerText;')).toContain(
      'This document changed on Outline while you were editing it.',
    );
    expect(await stored(id)).toBe('Agenda by Bruno');

    await press(tarn, 'button', choice);
    await expect.poll(() => noteStatus(tarn)).toBe('synced');
    const expected = choice === 'Overwrite' ? 'Agenda by Ada' : 'Agenda by Bruno';
    await expect.poll(() => stored(id)).toBe(expected);
    await expect.poll(async () => (await shownBlocks(tarn))[0]?.text).toBe(expected);
  });

  it('takes the server rewriting what it saved for no change: no conflict, the caret stays', async () => {
    const id = await makeNote('Rewritten', 'Start');
    const tarn = await openNote('Rewritten');
    await editBlock(tarn, 'Start');
    // A task typed here is written with an asterisk, which Outline turns into a dash; the empty
    // paragraph left at the end is written as a blank line, which Outline drops.
    await typeText(tarn, ' more\n[ ] milk\n\n\n');
    await expect.poll(() => stored(id)).toMatch(/^Start more\n\n[-*] \[ \] milk$/);
    await expect.poll(() => noteStatus(tarn)).toBe('synced');
    // Once the user has been idle long enough for a change from elsewhere to be shown, a poll
    // brings the server's copy: its rewriting is no change, so the body and the caret stay.
    await pause(REMOTE_QUIET_MS);
    await nudgePoll(tarn);
    await pause(1500);
    expect(await shownBlocks(tarn)).toEqual([
      { type: 'paragraph', text: 'Start more' },
      { type: 'list', text: 'milk' },
      { type: 'paragraph', text: '' },
    ]);
    expect(await editedBlock(tarn)).toEqual({ text: '', caret: 0 });

    // Past the revision check, the next save finds no conflict either.
    await typeText(tarn, 'after');
    await expect.poll(() => stored(id)).toMatch(/milk\n\nafter$/);
    expect(await noteStatus(tarn)).toBe('synced');
    expect(await editedBlock(tarn)).toEqual({ text: 'after', caret: 5 });
  });

  it('leaves after 1.2 s when the server is slow, and the text arrives afterwards', async () => {
    const id = await makeNote('Slow', 'Draft');
    const tarn = await openNote('Slow');
    await server.admin('faults/latency', { method: 'documents.update', ms: 4000 });
    await editBlock(tarn, 'Draft');
    await typeText(tarn, ' final');
    const pressed = Date.now();
    await press(tarn, 'button', 'Back to notes');
    await element(tarn, 'heading', 'Notes');
    const waited = Date.now() - pressed;
    expect(waited).toBeGreaterThanOrEqual(1000);
    expect(waited).toBeLessThan(3500);
    expect(await stored(id)).toBe('Draft');
    await expect.poll(() => stored(id), { timeout: 20_000 }).toBe('Draft final');
  });

  it('loses nothing typed just before the app was killed', async () => {
    const id = await makeNote('Crash', 'Kept');
    const tarn = await openNote('Crash');
    await editBlock(tarn, 'Kept');
    await typeText(tarn, ' safe');
    await tarn.kill();
    // Killed within the pause before the save: nothing reached the server.
    expect(await stored(id)).toBe('Kept');

    await tarn.restart();
    await expect.poll(() => stored(id), { timeout: 30_000 }).toBe('Kept safe');
    await openNotesTab(tarn);
    await reopen(tarn, 'Crash');
    expect((await shownBlocks(tarn))[0]?.text).toBe('Kept safe');
  });
});
