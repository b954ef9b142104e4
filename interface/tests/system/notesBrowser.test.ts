// @vitest-environment node
// The notes tab of the real tarn, signed in to the local Outline devserver through the browser:
// browsing, the tree, search, creating and deleting notes and collections, the shared filter and
// the device copy while the server is away. Everything is checked against what the server holds.
import { Key } from 'selenium-webdriver';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startDevserver, type Devserver } from '../devserver';
import { countOf, element, press, pressKey, typeText } from './appScreen';
import {
  apiData,
  contextClick,
  makeTree,
  noteRow,
  openNotesTab,
  rowControl,
  shownRows,
  shownSnippets,
  titlesOf,
} from './notesTab';
import { noteTitle } from './noteScreen';
import { ADA, endTest, signIn, startTarn, todoDocumentId } from './outlineSession';
import type { TarnApp } from './tarnApp';

const BRUNO = 'bruno@example.com';
/** The demo seed's documents in the team collection "Welcome", which Ada can read. */
const WELCOME = ['Getting started', 'Groceries'];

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

interface Garden {
  collectionId: string;
  ids: Record<string, string>;
}

/** A collection "Garden" holding a small tree, made on the server before tarn starts. */
async function makeGarden(): Promise<Garden> {
  const collection = await apiData(server, token, 'collections.create', { name: 'Garden' });
  const ids = await makeTree(server, token, collection.id, [
    {
      title: 'Plants',
      text: 'What grows where.',
      children: [
        {
          title: 'Tomatoes',
          text: '## Sowing\n\nSow in **March**, under glass.\n\n- [ ] buy seeds',
          children: [{ title: 'Seeds' }],
        },
      ],
    },
    { title: 'Tools', text: 'The compost fork is in the shed.' },
  ]);
  return { collectionId: collection.id, ids };
}

/** Starts tarn, signs in and opens the notes tab. */
async function openNotes(): Promise<TarnApp> {
  const tarn = await startTarn(server);
  app = tarn;
  await signIn(tarn);
  await openNotesTab(tarn);
  return tarn;
}

/** The documents of a collection as the server lists them. */
async function serverTitles(collectionId: string) {
  const documents = await apiData<{ title: string; parentDocumentId: string | null }[]>(
    server,
    token,
    'documents.list',
    { collectionId, limit: 100 },
  );
  return documents;
}

async function collectionNamed(name: string) {
  const collections = await apiData<{ id: string; name: string; permission: string | null }[]>(
    server,
    token,
    'collections.list',
    {},
  );
  return collections.find((collection) => collection.name === name);
}

describe('the notes tab', () => {
  it('lists every note, shows a collection as a tree that opens and closes, and opens a note', async () => {
    await makeGarden();
    const tarn = await openNotes();
    const everything = ['Plants', 'Seeds', 'Tasks', 'Tomatoes', 'Tools', ...WELCOME].sort();
    await expect.poll(async () => (await titlesOf(tarn)).sort()).toEqual(everything);
    // Flat rows carry the time of their last change.
    expect(await tarn.execute('return document.body.innerText;')).toContain('just now');

    await press(tarn, 'button', 'Garden');
    await expect
      .poll(() => shownRows(tarn))
      .toEqual([
        { title: 'Plants', depth: 0 },
        { title: 'Tools', depth: 0 },
      ]);
    await (await rowControl(tarn, 'Plants', 'disclosure')).click();
    await expect
      .poll(() => shownRows(tarn))
      .toEqual([
        { title: 'Plants', depth: 0 },
        { title: 'Tomatoes', depth: 1 },
        { title: 'Tools', depth: 0 },
      ]);
    // The keyboard: Right opens the focused row, Down moves, Enter opens the note.
    await (await noteRow(tarn, 'Tomatoes')).click();
    await expect.poll(() => noteTitle(tarn)).toBe('Tomatoes');
    await element(tarn, 'heading', 'Sowing');
    expect(await tarn.execute('return document.body.innerText;')).toContain('Sow in March');
    await press(tarn, 'button', 'Back to notes');
    await noteRow(tarn, 'Tomatoes');
    await tarn.execute('arguments[0].focus();', await noteRow(tarn, 'Tomatoes'));
    await pressKey(tarn, Key.ARROW_RIGHT);
    await expect.poll(() => titlesOf(tarn)).toEqual(['Plants', 'Tomatoes', 'Seeds', 'Tools']);
    await pressKey(tarn, Key.ARROW_DOWN);
    expect(await tarn.execute('return document.activeElement.getAttribute("aria-label");')).toBe(
      'Seeds',
    );
    await pressKey(tarn, Key.ENTER);
    await expect.poll(() => noteTitle(tarn)).toBe('Seeds');
    await pressKey(tarn, Key.ESCAPE);
    await noteRow(tarn, 'Plants');

    // Collapsing hides everything below.
    await (await rowControl(tarn, 'Plants', 'disclosure')).click();
    await expect.poll(() => titlesOf(tarn)).toEqual(['Plants', 'Tools']);
  });

  it('opens a note and shows a collection that a link names', async () => {
    const { collectionId, ids } = await makeGarden();
    const tarn = await startTarn(server);
    app = tarn;
    await signIn(tarn);
    const open = (address: string) =>
      tarn.execute(
        `window.dispatchEvent(new CustomEvent('tarn:open-address', { detail: arguments[0] }));`,
        address,
      );
    // From the to-do tab, a note link brings the notes tab forward with the note open.
    await open(`tarn://note/${ids.Tomatoes}`);
    await expect.poll(() => noteTitle(tarn)).toBe('Tomatoes');
    await press(tarn, 'button', 'Back to notes');
    await open(`https://notes.example/collection/${collectionId}`);
    await expect
      .poll(async () => (await element(tarn, 'button', 'Garden')).getAttribute('aria-pressed'))
      .toBe('true');
    await expect.poll(() => titlesOf(tarn)).toEqual(['Plants', 'Tools']);
  });

  it('searches as the user types, with the matches in bold and never as markup', async () => {
    await makeGarden();
    const tarn = await openNotes();
    await noteRow(tarn, 'Tools');
    // Ctrl+F goes to the search field from anywhere in the tab.
    await tarn.driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
    expect(await tarn.execute('return document.activeElement.getAttribute("aria-label");')).toBe(
      'Search notes',
    );
    await typeText(tarn, 'compost');
    await expect.poll(() => titlesOf(tarn)).toEqual(['Tools']);
    const [snippet] = await shownSnippets(tarn);
    expect(snippet!.text).toContain('The compost fork is in the shed');
    expect(snippet!.bold).toEqual(['compost']);
    expect(snippet!.text).not.toContain('<b>');

    await typeText(tarn, 'zzz');
    await expect
      .poll(() => tarn.execute<string>('return document.body.innerText;'))
      .toContain('No results.');
    // Escape clears the search and the whole list comes back.
    await pressKey(tarn, Key.ESCAPE);
    await expect.poll(() => titlesOf(tarn)).toContain('Plants');
    expect(await countOf(tarn, 'button', 'Clear the search')).toBe(0);
  });

  it('creates a note in the own collection, in a new collection and inside another note', async () => {
    const { collectionId, ids } = await makeGarden();
    const tarn = await openNotes();
    const own = (await collectionNamed('Tarn'))!;

    // A new note opens with its title field ready, and is made on the server once written in.
    await press(tarn, 'button', 'New note');
    await press(tarn, 'button', 'New note', { within: 'dialog' });
    await expect.poll(() => noteTitle(tarn)).toBe('');
    await typeText(tarn, 'Soup');
    await expect
      .poll(async () => (await serverTitles(own.id)).map((document) => document.title).sort())
      .toEqual(['Soup', 'Tasks']);
    await press(tarn, 'button', 'Back to notes');
    await expect.poll(() => titlesOf(tarn)).toContain('Soup');

    // A new private collection becomes the filter, and the next note goes into it.
    await press(tarn, 'button', 'New note');
    await press(tarn, 'button', 'Create a new private collection', { within: 'dialog' });
    await element(tarn, 'textbox', 'Name of the new collection');
    await typeText(tarn, 'Recipes\n');
    await expect.poll(() => countOf(tarn, 'dialog', null)).toBe(0);
    const recipes = (await collectionNamed('Recipes'))!;
    expect(recipes.permission).toBeNull();
    expect(await (await element(tarn, 'button', 'Recipes')).getAttribute('aria-pressed')).toBe(
      'true',
    );
    expect(await tarn.execute('return document.body.innerText;')).toContain('No documents.');
    await press(tarn, 'button', 'New note');
    await element(tarn, 'button', 'New note', { within: 'dialog' });
    expect(await tarn.execute('return document.body.innerText;')).toContain('in Recipes');
    await press(tarn, 'button', 'New note', { within: 'dialog' });
    await expect.poll(() => noteTitle(tarn)).toBe('');
    await typeText(tarn, 'Stew');
    await expect.poll(async () => (await serverTitles(recipes.id)).length).toBe(1);
    await press(tarn, 'button', 'Back to notes');

    // A note inside another, from the row's menu.
    await press(tarn, 'button', 'Garden');
    await contextClick(tarn, await noteRow(tarn, 'Tools'));
    await press(tarn, 'button', 'New note inside this one', { within: 'dialog' });
    await expect.poll(() => noteTitle(tarn)).toBe('');
    await typeText(tarn, 'rake');
    await expect
      .poll(async () =>
        (await serverTitles(collectionId)).filter((d) => d.parentDocumentId === ids.Tools),
      )
      .toHaveLength(1);
    await press(tarn, 'button', 'Back to notes');
    // The parent was opened to show its new child.
    await expect.poll(() => shownRows(tarn)).toContainEqual({ title: 'rake', depth: 1 });
  });

  it('deletes notes and collections, but never the to-do list or the own collection', async () => {
    const { collectionId, ids } = await makeGarden();
    const tarn = await openNotes();
    const todoId = await todoDocumentId(tarn);

    await (await rowControl(tarn, 'Tasks', 'delete')).click();
    await element(tarn, 'dialog', 'This is your task list');
    await press(tarn, 'button', 'OK', { within: 'dialog' });

    await press(tarn, 'button', 'Garden');
    await contextClick(tarn, await noteRow(tarn, 'Plants'));
    await press(tarn, 'button', 'Delete this note', { within: 'dialog' });
    await element(tarn, 'dialog', 'Delete this note?');
    expect(await tarn.execute('return document.body.innerText;')).toContain(
      '“Plants” and every note inside it will be deleted.',
    );
    await press(tarn, 'button', 'Delete', { within: 'dialog' });
    await expect.poll(() => titlesOf(tarn)).toEqual(['Tools']);
    const plants = await server.api('documents.info', { id: ids.Plants }, token);
    expect((plants.body as { data: { deletedAt: string | null } }).data.deletedAt).toBeTruthy();
    expect((await server.api('documents.info', { id: todoId }, token)).status).toBe(200);

    // The own collection stays; another one goes, after saying what goes with it.
    await contextClick(tarn, await element(tarn, 'button', 'Tarn'));
    await press(tarn, 'button', 'Delete the collection', { within: 'dialog' });
    await element(tarn, 'dialog', 'This is your Tarn space');
    await press(tarn, 'button', 'OK', { within: 'dialog' });
    await contextClick(tarn, await element(tarn, 'button', 'Garden'));
    await press(tarn, 'button', 'Delete the collection', { within: 'dialog' });
    await element(tarn, 'dialog', 'Delete “Garden”?');
    expect(await tarn.execute('return document.body.innerText;')).toContain(
      "The 1 notes in it go to Outline's trash too",
    );
    await press(tarn, 'button', 'Delete', { within: 'dialog' });
    await expect.poll(() => countOf(tarn, 'button', 'Garden')).toBe(0);
    expect(await collectionNamed('Garden')).toBeUndefined();
    expect(collectionId).toBeTruthy();
    // Back on all, whose list no longer holds the collection's notes.
    await expect
      .poll(async () => (await titlesOf(tarn)).sort())
      .toEqual(['Tasks', ...WELCOME].sort());
  });

  it('shows what another user shared under its own filter', async () => {
    const bruno = await server.mintToken(BRUNO);
    const users = await apiData<{ id: string; email: string }[]>(server, bruno, 'users.list', {
      query: 'ada',
    });
    const ada = users.find((user) => user.email === ADA)!;
    const privateOne = await apiData(server, bruno, 'collections.create', { name: "Bruno's" });
    const shared = await apiData(server, bruno, 'documents.create', {
      title: 'Holiday plan',
      text: 'Lakes, then mountains.',
      collectionId: privateOne.id,
      publish: true,
    });
    await apiData(server, bruno, 'documents.add_user', { id: shared.id, userId: ada.id });

    const tarn = await openNotes();
    await press(tarn, 'button', 'shared with me');
    await expect.poll(() => titlesOf(tarn)).toEqual(['Holiday plan']);
    // Searching the shared list filters it on the device.
    await press(tarn, 'textbox', 'Search notes');
    await typeText(tarn, 'lake');
    await expect.poll(() => titlesOf(tarn)).toEqual([]);
    await pressKey(tarn, Key.ESCAPE);
    await typeText(tarn, 'HOLI');
    await expect.poll(() => titlesOf(tarn)).toEqual(['Holiday plan']);
  });

  it('shows the device copy with a notice while the server is away, and the list once it is back', async () => {
    await makeGarden();
    const tarn = await openNotes();
    await noteRow(tarn, 'Tools');
    await server.admin('faults/offline', {});
    await pressKey(tarn, Key.F5);
    await element(tarn, 'status', 'No connection: showing the last copy saved on this device.');
    expect(await titlesOf(tarn)).toContain('Tools');

    await server.admin('faults/online', {});
    await apiData(server, token, 'documents.create', {
      title: 'Written meanwhile',
      collectionId: (await collectionNamed('Garden'))!.id,
      publish: true,
    });
    await pressKey(tarn, Key.F5);
    await expect.poll(() => titlesOf(tarn)).toContain('Written meanwhile');
    expect(await countOf(tarn, 'status', null)).toBe(0);
  });
});
