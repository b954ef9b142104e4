// The notes tab with 2,000 documents on the server: one collection holding a tree of 500
// documents up to 8 levels deep and 1,500 more over ten other collections. Each run starts tarn
// signed in, with its device copies from a first, unmeasured start, and measures:
//
// - the to-do list's first frame from the device copy, from the process start (the baseline,
//   as bench/listStartup.ts measures it), while the server holds documents.info back;
// - from pressing the notes tab to the first frame showing the stored list, while the server
//   holds every list call back, so the list can only be the device copy;
// - from the last keystroke of a search to the first frame showing its results (the search
//   waits 350 ms after the last keystroke by design; that wait is included);
// - the frame times while the list of all 2,000 documents is scrolled through at a steady
//   200 pixels a frame, paging in as it goes, and back up again.
//
// Frame and interaction times are taken in the page (requestAnimationFrame and the events' own
// time stamps), not through the driver's round trips.
//
// Usage (inside Xvfb and a D-Bus session with an unlocked keyring; see notesBrowser.sh):
//   TARN_DEVSERVER=… node bench/run.mjs bench/notesBrowser.ts RUNS TARN
import type { WebDriver } from 'selenium-webdriver';
import {
  apiCall,
  preparePersonalSpace,
  signIn,
  tarnEnvironment,
  waitFor,
  withTarn,
} from './drivenApp';
import { median } from './measure';
import { pause } from './drivenApp';
import { startDevserver, type Devserver } from '../tests/devserver';

const [runs, tarn] = process.argv.slice(3) as [string, string];

const TREE_SIZE = 500;
const TREE_DEPTH = 8;
const OTHER_DOCUMENTS = 1500;
const OTHER_COLLECTIONS = 10;
const TOTAL = TREE_SIZE + OTHER_DOCUMENTS + 1; // and the to-do document
const SEARCH_WORD = 'harbour';
/** How long the server holds calls back during the measured tab presses. */
const SLOW_SERVER_MS = 8000;
const SCROLL_STEP_PX = 200;

// --- The documents -----------------------------------------------------------------------------

const body = (index: number) =>
  `Note ${index}: minutes of the weekly meeting, plans for the garden and a list of errands.` +
  (index % 50 === 0 ? ` Meet at the ${SEARCH_WORD} at noon.` : '');

/** A tree of `TREE_SIZE` documents: each level holds a few nodes, down to `TREE_DEPTH` levels. */
async function makeTree(server: Devserver, token: string, collectionId: string) {
  let made = 0;
  // Breadth first over a fixed fan-out that reaches the depth well before the count runs out.
  let level: (string | undefined)[] = [undefined];
  for (let depth = 0; depth < TREE_DEPTH && made < TREE_SIZE; depth++) {
    const next: string[] = [];
    const perParent =
      depth === TREE_DEPTH - 1 ? TREE_SIZE : Math.max(1, Math.ceil(8 / (depth + 1)));
    for (const parentDocumentId of level) {
      for (let child = 0; child < perParent && made < TREE_SIZE; child++) {
        made += 1;
        const created = await apiCall(
          server,
          'documents.create',
          {
            title: `Tree ${depth + 1}.${made}`,
            text: body(made),
            collectionId,
            parentDocumentId,
            publish: true,
          },
          token,
        );
        next.push(created.data.id);
      }
    }
    level = next;
  }
}

async function makeDocuments(server: Devserver, token: string) {
  const tree = await apiCall(server, 'collections.create', { name: 'Handbook' }, token);
  await makeTree(server, token, tree.data.id);
  const others: string[] = [];
  for (let index = 0; index < OTHER_COLLECTIONS; index++) {
    const made = await apiCall(server, 'collections.create', { name: `Area ${index + 1}` }, token);
    others.push(made.data.id);
  }
  for (let index = 0; index < OTHER_DOCUMENTS; index++) {
    await apiCall(
      server,
      'documents.create',
      {
        title: `Document ${index + 1}`,
        text: body(TREE_SIZE + index),
        collectionId: others[index % OTHER_COLLECTIONS],
        publish: true,
      },
      token,
    );
  }
}

// --- In the page -------------------------------------------------------------------------------

/** Arms a watch for the time from the next click on a tab to the first frame with rows. */
const WATCH_TAB = `
  window.__benchTab = null;
  document.addEventListener('click', (event) => {
    const pressed = event.timeStamp;
    const look = (frame) => {
      if (document.querySelector('[data-tab="notes"] [data-note-id]')) window.__benchTab = frame - pressed;
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }, { once: true, capture: true });`;

/**
 * Enters the search at once, as a paste would (typed through the driver, keys can arrive further
 * apart than the search's pause and start searches of their own), and resolves with the time
 * from that input to the first frame showing hits.
 */
const SEARCH_TO_RESULTS = `
  const [word] = arguments;
  const done = arguments[arguments.length - 1];
  const field = document.querySelector('[data-tab="notes"] input[type="search"]');
  field.focus();
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  setValue.call(field, word);
  const entered = performance.now();
  field.dispatchEvent(new Event('input', { bubbles: true }));
  const look = (frame) => {
    if (document.querySelector('[data-tab="notes"] [data-snippet]')) done(frame - entered);
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);`;

/** Scrolls the list down to its end (paging in as it goes) and back up; the frame intervals. */
const SCROLL_THROUGH = `
  const [step, total] = arguments;
  const done = arguments[arguments.length - 1];
  const list = document.querySelector('[data-notes-scroll]');
  const frames = [];
  let previous = null;
  let down = true;
  let still = 0;
  const rows = () => Math.max(0, ...[...list.querySelectorAll('[data-row-index]')].map((r) => Number(r.dataset.rowIndex) + 1));
  const frame = (now) => {
    if (previous !== null) frames.push(now - previous);
    previous = now;
    const before = list.scrollTop;
    list.scrollTop = before + (down ? step : -step);
    if (down && list.scrollTop === before) {
      // At the end: wait for the next page, or turn once every row is in.
      if (rows() >= total) down = false;
      else if (++still > 600) return done({ frames, rows: rows(), stalled: true });
    } else still = 0;
    if (!down && list.scrollTop === 0) return done({ frames, rows: total, stalled: false });
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);`;

/**
 * The same scroll over a plain list of as many rows, each a title and a time in the same faces,
 * laid out once with no script running: what the machine gives any list of that size.
 */
const STATIC_LIST = `
  const [total] = arguments;
  const layer = document.createElement('div');
  layer.setAttribute('data-notes-scroll', '');
  layer.style.cssText = 'position:fixed;inset:0;overflow-y:auto;background:inherit;z-index:9999;padding:0 20px';
  const rows = [];
  for (let index = 0; index < total; index++) {
    rows.push('<div data-row-index="' + index + '" style="display:flex;padding:12px 0;border-bottom:1px solid #ccc">' +
      '<span style="flex:1;font-size:16px;line-height:22px">Document ' + index + '</span>' +
      '<span style="font-size:11px">just now</span></div>');
  }
  layer.innerHTML = rows.join('');
  document.body.appendChild(layer);`;

interface RunTimes {
  todoShownMs: number;
  tabToListMs: number;
  searchMs: number;
}

function typeSearch(session: WebDriver): Promise<number> {
  return session.executeAsyncScript<number>(SEARCH_TO_RESULTS, SEARCH_WORD);
}

/** Presses the notes tab; the time from the press to the first frame with rows. */
async function timeTabToList(session: WebDriver): Promise<number> {
  await session.executeScript(WATCH_TAB);
  // The second tab, whatever the language calls it.
  const [, notes] = await session.findElements({ css: '[role="tab"]' });
  if (!notes) throw new Error('no notes tab');
  await notes.click();
  return waitFor(
    () => session.executeScript<number | null>('return window.__benchTab;'),
    'the notes list',
  );
}

async function oneRun(server: Devserver, env: NodeJS.ProcessEnv): Promise<RunTimes> {
  for (const method of [
    'documents.info',
    'documents.list',
    'collections.list',
    'userMemberships.list',
  ]) {
    await server.admin('faults/latency', { method, ms: SLOW_SERVER_MS });
  }
  try {
    return await withTarn(tarn, env, async (session, todoShownMs) => {
      const tabToListMs = await timeTabToList(session);
      if (tabToListMs >= SLOW_SERVER_MS)
        throw new Error('the notes list did not come from the device');
      await server.admin('faults/reset', {});
      return { todoShownMs, tabToListMs, searchMs: await typeSearch(session) };
    });
  } finally {
    await server.admin('faults/reset', {});
  }
}

interface ScrollResult {
  frames: number[];
  rows: number;
  stalled: boolean;
}

/** The notes list scrolled through, then the plain list of as many rows scrolled the same way. */
function scrollRun(env: NodeJS.ProcessEnv): Promise<{ notes: ScrollResult; plain: ScrollResult }> {
  return withTarn(tarn, env, async (session) => {
    await timeTabToList(session);
    // The server's first page, so the list pages on from there.
    await waitFor(
      () =>
        session.executeScript<boolean>(
          `return document.querySelectorAll('[data-tab="notes"] [data-note-id]').length >= 10
             && !document.querySelector('[data-tab="notes"] [role="status"]');`,
        ),
      'the list from the server',
    );
    await session.manage().setTimeouts({ script: 600_000 });
    const notes = await session.executeAsyncScript<ScrollResult>(
      SCROLL_THROUGH,
      SCROLL_STEP_PX,
      TOTAL,
    );
    await session.executeScript(STATIC_LIST, TOTAL);
    await pause(500);
    const plain = await session.executeAsyncScript<ScrollResult>(
      SCROLL_THROUGH.replace(
        "document.querySelector('[data-notes-scroll]')",
        "document.querySelector('body > [data-notes-scroll]')",
      ),
      SCROLL_STEP_PX,
      TOTAL,
    );
    return { notes, plain };
  });
}

// --- The measurement ---------------------------------------------------------------------------

export async function main(): Promise<void> {
  const server = await startDevserver();
  try {
    const token = await signIn(server);
    await preparePersonalSpace(server, token);
    await makeDocuments(server, token);
    const env = tarnEnvironment(server);

    // The first start finds the personal space and keeps the user, the to-do document, the
    // collections and the first page of the notes list on the device.
    await withTarn(tarn, env, timeTabToList);

    const samples: RunTimes[] = [];
    for (let run = 0; run < Number(runs); run += 1) samples.push(await oneRun(server, env));
    const scroll = await scrollRun(env);

    const medianOf = (field: keyof RunTimes) => median(samples.map((sample) => sample[field]));
    const todo = medianOf('todoShownMs');
    const tab = medianOf('tabToListMs');
    const search = medianOf('searchMs');
    const ms = (value: number) => `${value.toFixed(0)} ms`;
    const ratio = (value: number) => `${(value / todo).toFixed(2)}x`;
    console.log(`runs: ${runs}, medians; ${TOTAL} documents on the server`);
    console.log(
      `to-do list shown from the device copy, from the process start (baseline): ${ms(todo)}`,
    );
    console.log(`notes tab pressed to the stored list shown: ${ms(tab)} (${ratio(tab)})`);
    console.log(`search typed to its results shown: ${ms(search)} (${ratio(search)})`);
    const frameLine = (name: string, result: ScrollResult) => {
      const frames = [...result.frames].sort((x, y) => x - y);
      const at = (share: number) =>
        frames[Math.min(frames.length - 1, Math.floor(frames.length * share))]!;
      console.log(
        `${name}: ${result.rows} rows down and back${result.stalled ? ' (stalled)' : ''}, ` +
          `${frames.length} frames, median ${ms(at(0.5))}, 95th ${ms(at(0.95))}, ` +
          `99th ${ms(at(0.99))}, longest ${ms(frames.at(-1) ?? 0)}, ` +
          `${frames.filter((frame) => frame > 50).length} over 50 ms`,
      );
    };
    frameLine('scrolling the notes list', scroll.notes);
    frameLine('scrolling a plain list of as many rows (baseline)', scroll.plain);
  } finally {
    await server.stop();
  }
}
