// @vitest-environment node
// Screenshots of the to-do screen in the real tarn, in light and dark mode, in English and in
// Italian, kept as test artefacts in $TARN_SCREENSHOTS. Each start checks that the app really
// took the language and the colour scheme it was started with.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Devserver } from '../devserver';
import { element, shownTasks, syncStatus } from './appScreen';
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
