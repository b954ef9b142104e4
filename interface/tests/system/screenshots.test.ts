// @vitest-environment node
// Screenshots of the to-do screen in the real tarn, in light and dark mode, in English and in
// Italian, kept as test artefacts in $TARN_SCREENSHOTS. Each start checks that the app really
// took the language and the colour scheme it was started with.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Devserver } from '../devserver';
import { element, press, shownTasks, syncStatus } from './appScreen';
import { makeTree, rowControl, titlesOf } from './notesTab';
import {
  ADA,
  SCREENSHOTS,
  clearKeyring,
  keepEvidence,
  signIn,
  startServers,
  startTarn,
  todoDocumentId,
  type Look,
} from './outlineSession';
import type { TarnApp } from './tarnApp';

const LISTS = {
  en: {
    title: 'Tasks',
    text: [
      '## Current',
      '',
      '- [ ] Call the plumber about the kitchen tap',
      '- [ ] Water the plants\\non the balcony and in the hall',
      '  - [ ] Buy a new watering can',
      '- [ ] Book the train to Turin',
      '',
      '## Later',
      '',
      '- [ ] Sort out the photos from the summer',
      '',
      '## Recent completed',
      '',
      '- [x] File the tax return',
      '- [x] Renew the library card',
    ].join('\n'),
    tab: 'tasks',
    synced: 'synced',
    notesTab: 'notes',
    notesTitle: 'Notes',
    collection: 'Garden',
    notes: [
      {
        title: 'Vegetable patch',
        children: [
          { title: 'Tomatoes', children: [{ title: 'Seed suppliers' }] },
          { title: 'Courgettes' },
          { title: 'Watering rota' },
        ],
      },
      { title: 'Compost' },
      { title: 'Tools and where they are' },
    ],
  },
  it: {
    title: 'Attività',
    text: [
      '## Da fare',
      '',
      "- [ ] Chiamare l'idraulico per il rubinetto della cucina",
      '- [ ] Innaffiare le piante\\nsul balcone e in corridoio',
      '  - [ ] Comprare un annaffiatoio nuovo',
      '- [ ] Prenotare il treno per Torino',
      '',
      '## Più avanti',
      '',
      "- [ ] Riordinare le foto dell'estate",
      '',
      '## Completati',
      '',
      '- [x] Presentare la dichiarazione dei redditi',
      '- [x] Rinnovare la tessera della biblioteca',
    ].join('\n'),
    tab: 'task',
    synced: 'sincronizzato',
    notesTab: 'note',
    notesTitle: 'Note',
    collection: 'Giardino',
    notes: [
      {
        title: 'Orto',
        children: [
          { title: 'Pomodori', children: [{ title: 'Fornitori di semi' }] },
          { title: 'Zucchine' },
          { title: 'Turni di irrigazione' },
        ],
      },
      { title: 'Compost' },
      { title: 'Attrezzi e dove trovarli' },
    ],
  },
} as const;

let server: Devserver;
let token: string;
let dataHome: string;
let todoId: string;

beforeAll(async () => {
  server = await startServers({ autoApprove: ADA });
  token = await server.mintToken(ADA);
  const first = await startTarn(server);
  try {
    await signIn(first);
    todoId = await todoDocumentId(first);
    dataHome = first.dataHome;
    for (const list of Object.values(LISTS)) {
      const made = await server.api('collections.create', { name: list.collection }, token);
      const collectionId = (made.body as { data: { id: string } }).data.id;
      await makeTree(server, token, collectionId, list.notes);
    }
  } finally {
    await first.stop();
  }
});

afterAll(async () => {
  await server.stop();
  await clearKeyring();
});

const LOOKS: [string, Required<Look>][] = [
  ['English, light', { language: 'en', dark: false }],
  ['English, dark', { language: 'en', dark: true }],
  ['Italian, light', { language: 'it', dark: false }],
  ['Italian, dark', { language: 'it', dark: true }],
];

describe('the to-do screen', () => {
  it.each(LOOKS)('in %s', async (name, look) => {
    const list = LISTS[look.language];
    await server.api('documents.update', { id: todoId, title: list.title, text: list.text }, token);
    let app: TarnApp | null = null;
    try {
      app = await startTarn(server, { look, dataHome });
      const tarn = app;
      await element(tarn, 'heading', list.title);
      await expect.poll(() => shownTasks(tarn)).toHaveLength(7);
      await expect.poll(() => syncStatus(tarn)).toBe('synced');
      await element(tarn, 'tab', list.tab);
      expect(await tarn.execute('return document.documentElement.lang;')).toBe(look.language);
      expect(await tarn.execute('return matchMedia("(prefers-color-scheme: dark)").matches;')).toBe(
        look.dark,
      );
      expect(await tarn.execute('return document.body.innerText;')).toContain(list.synced);
      await tarn.screenshot(
        join(SCREENSHOTS, `todo-${look.language}-${look.dark ? 'dark' : 'light'}.png`),
      );
    } catch (failure) {
      if (app) await keepEvidence(app, `screenshot ${name}`);
      throw failure;
    } finally {
      await app?.stop();
    }
  });
});

describe('the notes screen', () => {
  it.each(LOOKS)('in %s', async (name, look) => {
    const list = LISTS[look.language];
    let app: TarnApp | null = null;
    try {
      app = await startTarn(server, { look, dataHome });
      const tarn = app;
      await press(tarn, 'tab', list.notesTab);
      await element(tarn, 'heading', list.notesTitle);
      await press(tarn, 'button', list.collection);
      const [top] = list.notes;
      await (await rowControl(tarn, top!.title, 'disclosure')).click();
      await expect.poll(() => titlesOf(tarn)).toHaveLength(6);
      expect(await tarn.execute('return document.documentElement.lang;')).toBe(look.language);
      await tarn.screenshot(
        join(SCREENSHOTS, `notes-${look.language}-${look.dark ? 'dark' : 'light'}.png`),
      );
    } catch (failure) {
      if (app) await keepEvidence(app, `notes screenshot ${name}`);
      throw failure;
    } finally {
      await app?.stop();
    }
  });
});
