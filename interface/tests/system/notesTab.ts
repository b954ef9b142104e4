// The notes tab of the running app as a user sees it: its rows, chips and snippets, and the
// server-side set-up the tests need (collections and document trees made through the API).
import type { WebElement } from 'selenium-webdriver';
import type { Devserver } from '../devserver';
import { element, press } from './appScreen';
import type { TarnApp } from './tarnApp';

export interface ShownRow {
  title: string;
  /** Tree rows only. */
  depth?: number;
}

/** The rows of the notes list on screen, top to bottom. */
export function shownRows(app: TarnApp): Promise<ShownRow[]> {
  return app.execute<ShownRow[]>(`
    return [...document.querySelectorAll('[data-tab="notes"] [data-note-id]')]
      .sort((a, b) => Number(a.dataset.rowIndex) - Number(b.dataset.rowIndex))
      .map((row) => row.dataset.depth === undefined
        ? { title: row.getAttribute('aria-label') }
        : { title: row.getAttribute('aria-label'), depth: Number(row.dataset.depth) });`);
}

export const titlesOf = async (app: TarnApp) => (await shownRows(app)).map((row) => row.title);

/** The row of the document titled `title`, by its accessible name. */
export function noteRow(app: TarnApp, title: string): Promise<WebElement> {
  return element(app, 'button', title, { within: 'tabpanel' });
}

/** A control inside the row of `title`: its disclosure or its delete button, once shown. */
export async function rowControl(app: TarnApp, title: string, which: 'disclosure' | 'delete') {
  let found: WebElement | null = null;
  await app.driver.wait(
    async () => {
      found = await app.execute<WebElement | null>(
        `const row = [...document.querySelectorAll('[data-tab="notes"] [data-note-id]')]
           .find((candidate) => candidate.getAttribute('aria-label') === arguments[0]);
         const item = row?.closest('[role="listitem"]');
         return (arguments[1] === 'disclosure'
           ? item?.querySelector('[data-disclosure]')
           : item?.querySelector('[aria-label="Delete this note"]')) ?? null;`,
        title,
        which,
      );
      return found !== null;
    },
    15_000,
    `no ${which} in the row ${JSON.stringify(title)}`,
  );
  return found!;
}

/** Opens the menu of an element with a right click, as a long press would. */
export async function contextClick(app: TarnApp, target: WebElement): Promise<void> {
  await app.driver.actions().contextClick(target).perform();
}

/** Presses the notes tab and waits for its heading. */
export async function openNotesTab(app: TarnApp): Promise<void> {
  await press(app, 'tab', 'notes');
  await element(app, 'heading', 'Notes');
}

/** The snippets under the rows: their text and the stretches shown in bold. */
export function shownSnippets(
  app: TarnApp,
): Promise<{ text: string; bold: string[]; html: string }[]> {
  return app.execute(`
    return [...document.querySelectorAll('[data-tab="notes"] [data-snippet]')].map((snippet) => ({
      text: snippet.textContent,
      bold: [...snippet.querySelectorAll('strong')].map((mark) => mark.textContent),
      html: snippet.innerHTML,
    }));`);
}

interface Created {
  id: string;
}

/** One API call that must succeed; its `data`. */
export async function apiData<T = Created>(
  server: Devserver,
  token: string,
  method: string,
  body: unknown,
): Promise<T> {
  const answer = await server.api(method, body, token);
  if (answer.status !== 200) {
    throw new Error(`${method}: ${answer.status} ${JSON.stringify(answer.body)}`);
  }
  return (answer.body as { data: T }).data;
}

export interface TreeSpec {
  readonly title: string;
  readonly text?: string;
  readonly children?: readonly TreeSpec[];
}

/** Makes documents in a collection, children under their parents; their ids by title. */
export async function makeTree(
  server: Devserver,
  token: string,
  collectionId: string,
  specs: readonly TreeSpec[],
  parentDocumentId?: string,
  ids: Record<string, string> = {},
): Promise<Record<string, string>> {
  for (const spec of specs) {
    const created = await apiData(server, token, 'documents.create', {
      title: spec.title,
      text: spec.text ?? '',
      collectionId,
      parentDocumentId,
      publish: true,
    });
    ids[spec.title] = created.id;
    await makeTree(server, token, collectionId, spec.children ?? [], created.id, ids);
  }
  return ids;
}
