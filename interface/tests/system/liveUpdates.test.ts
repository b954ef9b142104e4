// @vitest-environment node
// The live channel of the real tarn: with the companion backend running next to the devserver, a
// change another user makes on the server reaches the open to-do list at once; with the backend
// gone the list still catches up by polling, and the channel comes back with the backend.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { writeOnServer } from '../devserver';
import { shownTasks, syncStatus, type ShownTask } from './appScreen';
import { noteStatus, noteTitle, shownBlocks } from './noteScreen';
import { apiData, noteRow, openNotesTab, titlesOf } from './notesTab';
import {
  ADA,
  endTest,
  signIn,
  startServers,
  startTarn,
  todoDocumentId,
  type Servers,
} from './outlineSession';
import type { TarnApp } from './tarnApp';

const BRUNO = 'bruno@example.com';
// Bruno Verdi of the devserver's demo seed, in Ada's team.
const BRUNO_ID = '5eed0000-0000-4000-8000-000000000102';
const SOCKET_OPEN = `[backend] live socket of `;
/** The demo seed's team collection, which Ada and Bruno can both edit. */
const WELCOME = '5eed0000-0000-4000-8000-000000001001';

let server: Servers;
let app: TarnApp | null = null;

beforeEach(async () => {
  server = await startServers({ autoApprove: ADA });
});

afterEach(async (context) => {
  await endTest(context, app, server);
  app = null;
});

const open = (text: string): ShownTask => ({ text, checked: false });

/** How many live sockets the backend has opened so far. */
const socketsOpened = () =>
  server.backend.lines.filter((line) => line.startsWith(SOCKET_OPEN) && line.endsWith(' open'))
    .length;

async function waitForSockets(count: number, timeout: number) {
  await expect.poll(socketsOpened, { timeout, interval: 100 }).toBeGreaterThanOrEqual(count);
}

describe('live updates', () => {
  it('bring another user’s task to the open list at once, and polling covers for a missing backend', async () => {
    const tarn = await startTarn(server);
    app = tarn;
    await signIn(tarn);
    const id = await todoDocumentId(tarn);
    await expect.poll(() => syncStatus(tarn)).toBe('synced');
    await waitForSockets(1, 15_000);

    // Ada shares her list with Bruno, who adds a task from elsewhere.
    const ada = await server.mintToken(ADA);
    const shared = await server.api(
      'documents.add_user',
      { id, userId: BRUNO_ID, permission: 'read_write' },
      ada,
    );
    expect(shared.status).toBe(200);
    const bruno = await server.mintToken(BRUNO);
    await writeOnServer(server, bruno, id, '## Current\n\n- [ ] from Bruno');
    await expect
      .poll(() => shownTasks(tarn), { timeout: 2000, interval: 50 })
      .toEqual([open('from Bruno')]);

    // Without the backend the list polls at its own pace, and still sees the next change.
    await server.backend.stop();
    await writeOnServer(server, bruno, id, '## Current\n\n- [ ] from Bruno\n- [ ] while away');
    await expect
      .poll(() => shownTasks(tarn), { timeout: 45_000, interval: 250 })
      .toEqual([open('from Bruno'), open('while away')]);

    // The backend comes back: the app finds it again on its own, and changes come at once again.
    await server.backend.start();
    await waitForSockets(2, 45_000);
    await writeOnServer(
      server,
      bruno,
      id,
      '## Current\n\n- [ ] from Bruno\n- [ ] while away\n- [ ] back again',
    );
    await expect
      .poll(() => shownTasks(tarn), { timeout: 2000, interval: 50 })
      .toEqual([open('from Bruno'), open('while away'), open('back again')]);
  });

  it('bring another user’s new note to the notes tab, and their change to the open note, at once', async () => {
    const tarn = await startTarn(server);
    app = tarn;
    await signIn(tarn);
    await openNotesTab(tarn);
    await waitForSockets(1, 15_000);

    const bruno = await server.mintToken(BRUNO);
    const { id } = await apiData(server, bruno, 'documents.create', {
      title: 'Rota',
      text: 'Monday: Ada',
      collectionId: WELCOME,
      publish: true,
    });
    await expect.poll(() => titlesOf(tarn), { timeout: 2000, interval: 50 }).toContain('Rota');

    await (await noteRow(tarn, 'Rota')).click();
    await expect.poll(() => noteTitle(tarn)).toBe('Rota');
    await expect.poll(() => noteStatus(tarn)).toBe('synced');
    await writeOnServer(server, bruno, id, 'Monday: Bruno');
    await expect
      .poll(async () => (await shownBlocks(tarn)).map((block) => block.text), {
        timeout: 2000,
        interval: 50,
      })
      .toEqual(['Monday: Bruno']);
  });
});
