// @vitest-environment node
// Sharing in the real tarn: people added, changed and removed on a note and on a collection,
// the public link published and revoked, an invitation copied, and a refusal shown. Every change
// is checked on the server, which the companion backend changed with Ada's own token.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { element, press, pressKey, typeText } from './appScreen';
import { noteTitle } from './noteScreen';
import { apiData, contextClick, noteRow, openNotesTab } from './notesTab';
import { ADA, endTest, signIn, startServers, startTarn, type Servers } from './outlineSession';
import type { TarnApp } from './tarnApp';
import type { WebElement } from 'selenium-webdriver';

const BRUNO_ID = '5eed0000-0000-4000-8000-000000000102';
const BRUNO_NAME = 'Bruno Verdi';
/** The demo seed's team collection. */
const WELCOME = '5eed0000-0000-4000-8000-000000001001';

let server: Servers;
let token: string;
let app: TarnApp | null = null;

beforeEach(async () => {
  server = await startServers({ autoApprove: ADA });
  token = await server.mintToken(ADA);
});

afterEach(async (context) => {
  await endTest(context, app, server);
  app = null;
});

interface Memberships {
  memberships: { userId: string; permission: string }[];
}

/** Bruno's permission on a note or a collection as the server holds it, or null. */
async function brunoOn(kind: 'documents' | 'collections', id: string): Promise<string | null> {
  const data = await apiData<Memberships>(server, token, `${kind}.memberships`, { id });
  return data.memberships.find((membership) => membership.userId === BRUNO_ID)?.permission ?? null;
}

/** Presses the button `label` of the sheet titled `title` (the share dialog may hold the same). */
async function pressInSheet(tarn: TarnApp, title: string, label: string): Promise<void> {
  const find = `
    const [title, label] = arguments;
    const sheet = [...document.querySelectorAll('[role="dialog"]')].find((dialog) => {
      const by = dialog.getAttribute('aria-labelledby');
      const name = dialog.getAttribute('aria-label') ||
        (by ? by.split(/\\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' ').trim() : '');
      return name === title;
    });
    return sheet ? [...sheet.querySelectorAll('button')].find((b) => b.textContent.trim() === label) ?? null : null;`;
  let button: WebElement | null = null;
  await tarn.driver.wait(
    async () => {
      button = await tarn.execute<WebElement | null>(find, title, label);
      return button !== null;
    },
    15_000,
    `no ${label} in ${title}`,
  );
  await button!.click();
}

async function startSignedIn(): Promise<TarnApp> {
  const tarn = await startTarn(server);
  app = tarn;
  await signIn(tarn);
  await openNotesTab(tarn);
  return tarn;
}

async function openNote(tarn: TarnApp, title: string): Promise<void> {
  await (await noteRow(tarn, title)).click();
  await expect.poll(() => noteTitle(tarn)).toBe(title);
  await press(tarn, 'button', 'Share this note');
  await element(tarn, 'textbox', 'Name or email of the person to invite');
}

/** Invites Bruno from the people search with the permission chosen by its label. */
async function inviteBruno(tarn: TarnApp, choice: string): Promise<void> {
  await press(tarn, 'textbox', 'Name or email of the person to invite');
  await typeText(tarn, 'bru');
  await press(tarn, 'button', `Invite ${BRUNO_NAME}`);
  await press(tarn, 'button', choice, { within: 'dialog' });
}

/** Read, then read and write, then removed: each step seen on the server. */
async function readWriteRemove(tarn: TarnApp, kind: 'documents' | 'collections', id: string) {
  await inviteBruno(tarn, 'Read only');
  await expect.poll(() => brunoOn(kind, id)).toBe('read');
  await press(tarn, 'button', `Change ${BRUNO_NAME}'s permission (now read)`);
  await press(tarn, 'button', 'Read and edit', { within: 'dialog' });
  await expect.poll(() => brunoOn(kind, id)).toBe('read_write');
  await element(tarn, 'button', `Change ${BRUNO_NAME}'s permission (now edit)`);
  await press(tarn, 'button', `Remove ${BRUNO_NAME}'s access`);
  await press(tarn, 'button', 'Remove', { within: 'dialog' });
  await expect.poll(() => brunoOn(kind, id)).toBeNull();
}

describe('sharing', () => {
  it('gives Bruno read, then read and write on a note, then takes it away', async () => {
    const note = await apiData(server, token, 'documents.create', {
      title: 'Budget',
      text: 'Numbers.',
      collectionId: WELCOME,
      publish: true,
    });
    const tarn = await startSignedIn();
    await openNote(tarn, 'Budget');
    await readWriteRemove(tarn, 'documents', note.id);
  });

  it('gives Bruno read, then read and write on a collection, then takes it away', async () => {
    const garden = await apiData(server, token, 'collections.create', { name: 'Garden' });
    const tarn = await startSignedIn();
    await contextClick(tarn, await element(tarn, 'button', 'Garden'));
    await press(tarn, 'button', 'Share the collection', { within: 'dialog' });
    await element(tarn, 'textbox', 'Name or email of the person to invite');
    // A collection has no public link.
    expect(await tarn.execute('return document.body.innerText;')).not.toContain('Public link');
    await readWriteRemove(tarn, 'collections', garden.id);
  });

  it('publishes the public link of a note and revokes it', async () => {
    const note = await apiData(server, token, 'documents.create', {
      title: 'Recipe',
      text: 'Flour.',
      collectionId: WELCOME,
      publish: true,
    });
    const shareOf = async () => {
      const answer = await server.api('shares.info', { documentId: note.id }, token);
      if (answer.status === 204) return null;
      const shares = (
        answer.body as { data: { shares: { published: boolean; revokedAt?: string }[] } }
      ).data.shares;
      return shares[0] ?? null;
    };
    const tarn = await startSignedIn();
    await openNote(tarn, 'Recipe');
    await element(tarn, 'switch', 'Public link');
    expect(await tarn.execute('return document.body.innerText;')).toContain(
      'No public link yet. Turn it on to publish the note.',
    );
    await press(tarn, 'switch', 'Public link');
    await expect.poll(async () => (await shareOf())?.published).toBe(true);
    await expect
      .poll(() => tarn.execute('return document.body.innerText;'))
      .toContain('Anyone with the link can read this note.');

    await press(tarn, 'button', 'Revoke');
    await pressInSheet(tarn, 'Revoke the link?', 'Revoke');
    await expect.poll(shareOf).toBeNull();
    await expect
      .poll(() => tarn.execute('return document.body.innerText;'))
      .toContain('No public link yet.');
  });

  it('copies an invitation to the clipboard and shows what was copied', async () => {
    await apiData(server, token, 'documents.create', {
      title: 'Picnic',
      text: 'Saturday.',
      collectionId: WELCOME,
      publish: true,
    });
    const tarn = await startSignedIn();
    await openNote(tarn, 'Picnic');
    await press(tarn, 'button', 'Invite…');
    await element(tarn, 'dialog', 'Invitation copied');
    expect(await tarn.execute('return document.body.innerText;')).toContain(
      'I shared the note "Picnic" with you on Tarn.',
    );
    await press(tarn, 'button', 'OK', { within: 'dialog' });
    // What the clipboard holds, pasted into the search field (one line of it).
    await press(tarn, 'textbox', 'Name or email of the person to invite');
    await tarn.driver.actions().keyDown('\uE009').sendKeys('v').keyUp('\uE009').perform();
    const field = await element(tarn, 'textbox', 'Name or email of the person to invite');
    await expect
      .poll(() => field.getAttribute('value'))
      .toContain('I shared the note "Picnic" with you on Tarn.');
    await pressKey(tarn, '\uE00C');
  });

  it("shows Outline's refusal when a change is refused", async () => {
    await apiData(server, token, 'documents.create', {
      title: 'Solo',
      text: 'Mine.',
      collectionId: WELCOME,
      publish: true,
    });
    const tarn = await startSignedIn();
    await openNote(tarn, 'Solo');
    await press(tarn, 'textbox', 'Name or email of the person to invite');
    await typeText(tarn, 'ada');
    await press(tarn, 'button', 'Invite Ada Rossi');
    await press(tarn, 'button', 'Read only', { within: 'dialog' });
    const alert = await element(tarn, 'alert', 'You cannot invite yourself');
    expect(await alert.getText()).toContain('You cannot invite yourself');
  });
});
