// Writing in long notes, in the real tarn under WebKitWebDriver. Each run starts tarn signed in,
// with its device copies from a first, unmeasured start, and measures:
//
// - the to-do list's first frame from the device copy, from the process start (the baseline, as
//   bench/listStartup.ts measures it), while the server holds documents.info back;
// - from pressing the row of a note of 5,000 blocks in the notes tab to the first frame showing
//   the note from its stored copy (the server still holds documents.info back, and the list
//   calls too, so the list and the note can only come from the device);
//
// and then, in a note of 2,000 blocks, the time from each keystroke to the next frame after it
// (the key event's own time stamp to a task run right after the next animation frame), for the
// note's body and for a bare text area put on the same page (the baseline).
//
// Usage (inside Xvfb and a D-Bus session with an unlocked keyring; see noteEditing.sh):
//   TARN_DEVSERVER=… node bench/run.mjs bench/noteEditing.ts RUNS KEYS TARN
import type { WebDriver, WebElement } from 'selenium-webdriver';
import { startDevserver, type Devserver } from '../tests/devserver';
import {
  apiCall,
  pause,
  preparePersonalSpace,
  signIn,
  tarnEnvironment,
  waitFor,
  withTarn,
} from './drivenApp';
import { median } from './measure';

const [runs, keys, tarn] = process.argv.slice(3) as [string, string, string];

/** The user-timing mark the note screen sets on its first frame with the note. */
const NOTE_SHOWN_MARK = 'tarn:note-shown';
const OPENED = 'Longest note';
const TYPED_IN = 'Long note';
const OPENED_BLOCKS = 5000;
const TYPED_BLOCKS = 2000;
/** How long the server holds calls back during the measured starts. */
const SLOW_SERVER_MS = 8000;
const HELD_BACK = ['documents.info', 'documents.list', 'collections.list', 'userMemberships.list'];
/** Between two keystrokes, so that each one's frame is its own. */
const KEY_GAP_MS = 60;

// --- The notes ---------------------------------------------------------------------------------

/** One block of a varied note: prose with marks and links, headings, lists, tasks, quotes, code. */
function block(index: number): string {
  switch (index % 10) {
    case 0:
      return `## Part ${index / 10 + 1}`;
    case 1:
    case 5:
      return `Paragraph ${index}: the **plan** for the week, with _notes_ and a [link](https://example.org/${index}).`;
    case 2:
      return `- item ${index} of a list`;
    case 3:
      return `- [ ] task ${index} to do`;
    case 4:
      return `1. numbered ${index}`;
    case 6:
      return `> a quotation, number ${index}`;
    case 7:
      return '```\nconst value = ' + index + ';\n```';
    default:
      return `Plain text ${index} without marks, long enough to wrap once on a narrow window.`;
  }
}

const noteText = (blocks: number) =>
  Array.from({ length: blocks }, (_, i) => block(i)).join('\n\n');

async function makeNotes(server: Devserver, token: string): Promise<void> {
  const collection = await apiCall(server, 'collections.create', { name: 'Writing' }, token);
  for (const [title, blocks] of [
    [OPENED, OPENED_BLOCKS],
    [TYPED_IN, TYPED_BLOCKS],
  ] as const) {
    await apiCall(
      server,
      'documents.create',
      { title, text: noteText(blocks), collectionId: collection.data.id, publish: true },
      token,
    );
  }
}

// --- In the page -------------------------------------------------------------------------------

/** The row of the note titled `title` in the notes tab, once shown. */
async function noteRow(session: WebDriver, title: string) {
  return waitFor(async () => {
    const [row] = await session.findElements({
      css: `[data-tab="notes"] [data-note-id][aria-label="${title}"]`,
    });
    return row;
  }, `the row of ${title}`);
}

async function openNotesTab(session: WebDriver): Promise<void> {
  const [, notes] = await session.findElements({ css: '[role="tab"]' });
  if (!notes) throw new Error('no notes tab');
  await notes.click();
}

/** Presses the row of `title`; the time from the press to the note's first frame. */
async function timeOpen(session: WebDriver, title: string): Promise<number> {
  const row = await noteRow(session, title);
  await session.executeScript(`
    window.__benchPressed = null;
    document.addEventListener('click', (event) => { window.__benchPressed = event.timeStamp; },
      { once: true, capture: true });`);
  await row.click();
  return waitFor(
    () =>
      session.executeScript<number | null>(
        `const pressed = window.__benchPressed;
         if (pressed === null) return null;
         const shown = performance.getEntriesByName(arguments[0]).find((mark) => mark.startTime > pressed);
         return shown ? shown.startTime - pressed : null;`,
        NOTE_SHOWN_MARK,
      ),
    `the note ${title}`,
  );
}

async function closeNote(session: WebDriver): Promise<void> {
  const [back] = await session.findElements({ css: '[data-note-screen] header button' });
  await back!.click();
  await waitFor(
    async () => (await session.findElements({ css: '[data-note-screen]' })).length === 0,
    'the note to close',
  );
}

/**
 * Watches every keystroke from now on: the time from the key event's own time stamp to a task run
 * right after the next animation frame, which comes after that frame is painted.
 */
const WATCH_KEYS = `
  window.__benchKeys = [];
  if (window.__benchWatching) return;
  window.__benchWatching = true;
  document.addEventListener('keydown', (event) => {
    const pressed = event.timeStamp;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => window.__benchKeys.push(performance.now() - pressed);
      channel.port2.postMessage(null);
    });
  }, { capture: true });`;

/** A bare text area over the page, focused: what the web view gives any typing. */
const BARE_FIELD = `
  const field = document.createElement('textarea');
  field.style.cssText = 'position:fixed;inset:40px;z-index:9999;font-size:15px';
  document.body.appendChild(field);
  field.focus();`;

/** Types `count` letters one at a time into what has the focus; the time of each to its frame. */
async function typeAndTime(session: WebDriver, count: number): Promise<number[]> {
  await session.executeScript(WATCH_KEYS);
  for (let index = 0; index < count; index++) {
    await session
      .actions()
      .sendKeys(String.fromCharCode(97 + (index % 26)))
      .perform();
    await pause(KEY_GAP_MS);
  }
  await pause(500);
  return session.executeScript<number[]>(
    'const times = window.__benchKeys; window.__benchKeys = []; return times;',
  );
}

interface OpenTimes {
  todoShownMs: number;
  openMs: number;
}

async function openRun(server: Devserver, env: NodeJS.ProcessEnv): Promise<OpenTimes> {
  for (const method of HELD_BACK) {
    await server.admin('faults/latency', { method, ms: SLOW_SERVER_MS });
  }
  try {
    return await withTarn(tarn, env, async (session, todoShownMs) => {
      await openNotesTab(session);
      const openMs = await timeOpen(session, OPENED);
      if (openMs >= SLOW_SERVER_MS) throw new Error('the note did not come from the device');
      return { todoShownMs, openMs };
    });
  } finally {
    await server.admin('faults/reset', {});
  }
}

/** Keystrokes in the middle of the 2,000-block note, then in a bare text area on the same page. */
function typingRun(env: NodeJS.ProcessEnv, count: number) {
  return withTarn(tarn, env, async (session) => {
    await openNotesTab(session);
    await timeOpen(session, TYPED_IN);
    await waitFor(
      async () =>
        (await session.findElements({ css: '[data-note-screen] [data-status="synced"]' })).length >
        0,
      'the note from the server',
    );
    // A paragraph a few blocks down, at its end.
    const paragraph = await session.executeScript<WebElement>(
      `return document.querySelectorAll('[data-block-id]')[5].querySelector(':scope > div');`,
    );
    await paragraph.click();
    await waitFor(
      () =>
        session.executeScript<boolean>(
          `return document.activeElement?.getAttribute('aria-label') === 'Note content';`,
        ),
      'the paragraph to take the focus',
    );
    const note = await typeAndTime(session, count);
    await session.executeScript(BARE_FIELD);
    const bare = await typeAndTime(session, count);
    return { note, bare };
  });
}

// --- The measurement ---------------------------------------------------------------------------

const quantile = (values: number[], share: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))]!;
};

export async function main(): Promise<void> {
  const server = await startDevserver();
  try {
    const token = await signIn(server);
    await preparePersonalSpace(server, token);
    await makeNotes(server, token);
    const env = tarnEnvironment(server);

    // The first start keeps the personal space, the lists and the long note on the device.
    await withTarn(tarn, env, async (session) => {
      await openNotesTab(session);
      await timeOpen(session, OPENED);
      await waitFor(
        async () =>
          (await session.findElements({ css: '[data-note-screen] [data-status="synced"]' }))
            .length > 0,
        'the note from the server',
      );
      await closeNote(session);
    });

    const opens: OpenTimes[] = [];
    for (let run = 0; run < Number(runs); run += 1) opens.push(await openRun(server, env));
    const typing = await typingRun(env, Number(keys));

    const ms = (value: number) => `${value.toFixed(1)} ms`;
    const todo = median(opens.map((run) => run.todoShownMs));
    const open = median(opens.map((run) => run.openMs));
    console.log(`runs: ${runs}, medians`);
    console.log(
      `to-do list shown from the device copy, from the process start (baseline): ${ms(todo)}`,
    );
    console.log(
      `row of a ${OPENED_BLOCKS}-block note pressed to its first frame from the stored copy: ` +
        `${ms(open)} (${(open / todo).toFixed(2)}x)`,
    );
    const line = (name: string, times: number[]) =>
      console.log(
        `${name}: ${times.length} keys, median ${ms(median(times))}, 95th ${ms(quantile(times, 0.95))}, ` +
          `longest ${ms(quantile(times, 1))}`,
      );
    line(`keystroke to the next frame in a ${TYPED_BLOCKS}-block note`, typing.note);
    line('keystroke to the next frame in a bare text area (baseline)', typing.bare);
    console.log(
      `ratios: median ${(median(typing.note) / median(typing.bare)).toFixed(2)}x, ` +
        `95th ${(quantile(typing.note, 0.95) / quantile(typing.bare, 0.95)).toFixed(2)}x`,
    );
  } finally {
    await server.stop();
  }
}
