// @vitest-environment node
// Attachments in the real tarn: files chosen in the host's GTK file chooser (driven with
// xdotool, as a user types a path into it), uploaded through the host, and shown in the note
// from the server, and from the device while the server is away.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startDevserver, storedText, type Devserver } from '../devserver';
import { element, press } from './appScreen';
import { choose } from './fileChooser';
import { noteStatus, noteTitle } from './noteScreen';
import { apiData, noteRow, openNotesTab } from './notesTab';
import { ADA, endTest, signIn, startTarn } from './outlineSession';
import { temporaryDirectory, type TarnApp } from './tarnApp';

const WELCOME = '5eed0000-0000-4000-8000-000000001001';
/** A 1×1 PNG. */
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);
const PDF = Buffer.from(
  '%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n',
);

let server: Devserver;
let token: string;
let app: TarnApp | null = null;
let files: string;

beforeEach(async () => {
  server = await startDevserver({ autoApprove: ADA });
  token = await server.mintToken(ADA);
  files = temporaryDirectory('tarn-attach-');
});

afterEach(async (context) => {
  await endTest(context, app, server);
  app = null;
});

/** The images of the open note that the page has drawn (decoded with a size). */
function drawnImages(tarn: TarnApp): Promise<number> {
  return tarn.execute<number>(
    `return [...document.querySelectorAll('img')].filter((img) => img.complete && img.naturalWidth > 0).length;`,
  );
}

async function openNote(tarn: TarnApp, title: string): Promise<void> {
  await (await noteRow(tarn, title)).click();
  await expect.poll(() => noteTitle(tarn)).toBe(title);
}

describe('attachments', () => {
  it('attaches an image and a PDF, draws the image, also offline after a restart, and opens the PDF in the browser', async () => {
    const note = await apiData(server, token, 'documents.create', {
      title: 'Field trip',
      text: 'Photos below.',
      collectionId: WELCOME,
      publish: true,
    });
    writeFileSync(join(files, 'lake.png'), PNG);
    writeFileSync(join(files, 'permit.pdf'), PDF);
    const log = join(files, 'opened');
    const tarn = await startTarn(server, {
      env: { TARN_BROWSER_LOG: log, XDG_CACHE_HOME: join(files, 'cache') },
    });
    app = tarn;
    await signIn(tarn);
    await openNotesTab(tarn);
    await openNote(tarn, 'Field trip');
    await press(tarn, 'button', 'Keep writing');

    await press(tarn, 'button', 'Attach an image');
    await choose('Choose an image to attach', join(files, 'lake.png'));
    await expect
      .poll(() => storedText(server, token, note.id))
      .toMatch(/!\[lake\.png\]\(\/api\/attachments\.redirect\?id=[0-9a-f-]+\)/);
    await expect.poll(() => drawnImages(tarn)).toBe(1);

    await press(tarn, 'button', 'Attach a file');
    await choose('Choose a file to attach', join(files, 'permit.pdf'));
    await expect
      .poll(() => storedText(server, token, note.id))
      .toMatch(/\[permit\.pdf\]\(\/api\/attachments\.redirect\?id=[0-9a-f-]+\)/);
    await expect.poll(() => noteStatus(tarn)).toBe('synced');

    // The bytes on the server are the file's.
    const text = await storedText(server, token, note.id);
    const pdfId = /\[permit\.pdf\]\(\/api\/attachments\.redirect\?id=([0-9a-f-]+)\)/.exec(
      text,
    )![1]!;
    const redirect = await fetch(`${server.url}/api/attachments.redirect?id=${pdfId}`, {
      headers: { Authorization: `Bearer ${token}` },
      redirect: 'manual',
    });
    const stored = await fetch(redirect.headers.get('location')!);
    expect(Buffer.from(await stored.arrayBuffer())).toEqual(PDF);

    // The PDF opens in the system browser, at its Outline address.
    await press(tarn, 'link', 'permit.pdf');
    await expect
      .poll(() => (existsSync(log) ? readFileSync(log, 'utf8') : ''))
      .toContain(`${server.url}/api/attachments.redirect?id=${pdfId}\n`);

    // Started again while the server is away, the note still shows its image.
    await server.admin('faults/offline', {});
    await tarn.restart();
    await openNotesTab(tarn);
    await openNote(tarn, 'Field trip');
    await expect.poll(() => drawnImages(tarn)).toBe(1);
    await server.admin('faults/online', {});
  });

  it("refuses a file over the server's limit with Outline's message and leaves the note as it was", async () => {
    const note = await apiData(server, token, 'documents.create', {
      title: 'Big',
      text: 'Nothing else.',
      collectionId: WELCOME,
      publish: true,
    });
    writeFileSync(join(files, 'huge.bin'), Buffer.alloc(1_100_000, 7));
    const tarn = await startTarn(server);
    app = tarn;
    await signIn(tarn);
    await openNotesTab(tarn);
    await openNote(tarn, 'Big');
    await press(tarn, 'button', 'Keep writing');
    await press(tarn, 'button', 'Attach a file');
    await choose('Choose a file to attach', join(files, 'huge.bin'));
    await element(tarn, 'dialog', 'Attachment not uploaded');
    expect(await tarn.execute('return document.body.innerText;')).toContain(
      'Sorry, this file is too large',
    );
    expect(await storedText(server, token, note.id)).toBe('Nothing else.');
  });
});
