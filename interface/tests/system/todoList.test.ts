// @vitest-environment node
// The to-do list of the real tarn, signed in to the local Outline devserver through the browser,
// driven as a user drives it. The devserver stores Markdown in Outline's own canonical form, so
// every expected text below is what Outline itself would hold.
import { Key, type WebElement } from 'selenium-webdriver';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startDevserver, storedText, writeOnServer, type Devserver } from '../devserver';
import {
  countOf,
  deviceCopy,
  element,
  nudgePoll,
  openTaskMenu,
  press,
  pressKey,
  scrollToRow,
  shownTasks,
  syncStatus,
  typeText,
  type ShownTask,
} from './appScreen';
import { ADA, endTest, signIn, startTarn, todoDocumentId } from './outlineSession';
import type { TarnApp } from './tarnApp';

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

/** Signs in, puts `text` in the to-do document on the server and reloads it. Returns its id. */
async function openList(text: string): Promise<{ tarn: TarnApp; id: string }> {
  const tarn = await startTarn(server);
  app = tarn;
  await signIn(tarn);
  const id = await todoDocumentId(tarn);
  await writeOnServer(server, token, id, text);
  await pressKey(tarn, Key.F5);
  await expect.poll(() => syncStatus(tarn)).toBe('synced');
  return { tarn, id };
}

const open = (text: string): ShownTask => ({ text, checked: false });
const done = (text: string): ShownTask => ({ text, checked: true });

async function centreOf(tarn: TarnApp, target: WebElement) {
  const rect = await target.getRect();
  const origin = await tarn.execute<{ x: number; y: number }>(
    'return { x: window.scrollX, y: window.scrollY };',
  );
  return {
    x: Math.round(rect.x - origin.x + rect.width / 2),
    y: Math.round(rect.y - origin.y + rect.height / 2),
  };
}

/** Opens the new-task dialog of `section`, types `text` and presses Enter to add it. */
async function addTask(tarn: TarnApp, section: string, text: string) {
  await press(tarn, 'button', `Add a task in ${section}`);
  await element(tarn, 'textbox', 'Task text', { within: 'dialog' });
  await typeText(tarn, `${text}\n`);
}

interface WheelActions {
  scroll(x: number, y: number, dx: number, dy: number, origin: WebElement): WheelActions;
  pause(ms: number): WheelActions;
  perform(): Promise<void>;
}

/**
 * Scrolls up with the wheel over the list while it is at its top: the pull that refreshes, done
 * again (as a user would) until `done` holds.
 */
async function pullToRefreshUntil(tarn: TarnApp, done: () => Promise<boolean>) {
  const list = await tarn.driver.findElement({ css: '[data-todo-scroll]' });
  for (let attempt = 0; attempt < 5; attempt += 1) {
    // WebKitWebDriver sends each scroll action's delta minus the previous one's, and returns the
    // wheel to rest when actions are released: from rest, -70, -140 and -210 arrive as three
    // turns of -70 (a driver that sends deltas as given sends larger ones: a pull either way).
    // Three turns, because WebKit merges wheel events that arrive while the page is busy.
    await tarn.driver.actions().clear();
    // The type declarations lack the wheel actions that selenium-webdriver has.
    const wheel = tarn.driver.actions() as unknown as WheelActions;
    await wheel
      .scroll(0, 0, 0, -70, list)
      .pause(60)
      .scroll(0, 0, 0, -140, list)
      .pause(60)
      .scroll(0, 0, 0, -210, list)
      .perform();
    const end = Date.now() + 3000;
    while (Date.now() < end) {
      if (await done()) return;
      await new Promise((resume) => setTimeout(resume, 100));
    }
  }
  throw new Error('pulling the list down did not refresh it');
}

/** Presses on `from`, holds past the hold time, moves in steps to `to` and releases. */
async function drag(tarn: TarnApp, from: WebElement, to: { x: number; y: number }) {
  const start = await centreOf(tarn, from);
  const steps = 12;
  let actions = tarn.driver.actions().move({ x: start.x, y: start.y }).press().pause(250);
  for (let step = 1; step <= steps; step += 1) {
    actions = actions.move({
      x: Math.round(start.x + ((to.x - start.x) * step) / steps),
      y: Math.round(start.y + ((to.y - start.y) * step) / steps),
      duration: 16,
    });
  }
  await actions.pause(50).release().perform();
}

describe('the to-do list', () => {
  it('writes every change to the server, where it is stored in canonical form', async () => {
    const { tarn, id } = await openList(
      '## Current\n\n- [ ] call the plumber\n- [ ] water the plants\n\n## Later\n\n## Recent completed\n\n- [x] file taxes',
    );
    const stored = () => storedText(server, token, id);

    // Add: the new task goes after the section's last task.
    await addTask(tarn, 'Current', 'buy milk');
    await expect
      .poll(stored)
      .toBe(
        '## Current\n\n- [ ] call the plumber\n- [ ] water the plants\n- [ ] buy milk\n\n## Later\n\n## Recent completed\n\n- [x] file taxes',
      );

    // Edit into two lines: stored as one task line with the two-character line break.
    await press(tarn, 'button', 'water the plants');
    await element(tarn, 'textbox', 'Task text');
    await typeText(tarn, ' on the balcony\nand in the hall');
    await press(tarn, 'heading', 'Tasks');
    await expect
      .poll(stored)
      .toBe(
        '## Current\n\n- [ ] call the plumber\n- [ ] water the plants on the balcony\\nand in the hall\n- [ ] buy milk\n\n## Later\n\n## Recent completed\n\n- [x] file taxes',
      );
    expect(await shownTasks(tarn)).toContainEqual(
      open('water the plants on the balcony\nand in the hall'),
    );

    // Tick: the task moves to the top of the completed section.
    await press(tarn, 'checkbox', 'call the plumber');
    await expect
      .poll(stored)
      .toBe(
        '## Current\n\n- [ ] water the plants on the balcony\\nand in the hall\n- [ ] buy milk\n\n## Later\n\n## Recent completed\n\n- [x] call the plumber\n- [x] file taxes',
      );
    expect(await shownTasks(tarn)).toEqual([
      open('water the plants on the balcony\nand in the hall'),
      open('buy milk'),
      done('call the plumber'),
      done('file taxes'),
    ]);

    // Move through the task menu into another section.
    await openTaskMenu(tarn, 'buy milk');
    await press(tarn, 'button', 'Later', { within: 'dialog' });
    await expect
      .poll(stored)
      .toBe(
        '## Current\n\n- [ ] water the plants on the balcony\\nand in the hall\n\n## Later\n\n- [ ] buy milk\n\n## Recent completed\n\n- [x] call the plumber\n- [x] file taxes',
      );

    // Drag a completed task up into Current, above its task.
    const target = await centreOf(tarn, await element(tarn, 'button', 'Section Current'));
    await drag(tarn, await element(tarn, 'button', 'file taxes'), {
      x: target.x,
      y: target.y + 24,
    });
    await expect
      .poll(stored)
      .toBe(
        '## Current\n\n- [x] file taxes\n- [ ] water the plants on the balcony\\nand in the hall\n\n## Later\n\n- [ ] buy milk\n\n## Recent completed\n\n- [x] call the plumber',
      );

    // Delete, confirmed in the sheet that asks.
    await openTaskMenu(tarn, 'call the plumber');
    await press(tarn, 'button', 'Delete', { within: 'dialog' });
    await element(tarn, 'dialog', 'Delete this task?');
    await press(tarn, 'button', 'Delete', { within: 'dialog' });
    await expect
      .poll(stored)
      .toBe(
        '## Current\n\n- [x] file taxes\n- [ ] water the plants on the balcony\\nand in the hall\n\n## Later\n\n- [ ] buy milk\n\n## Recent completed',
      );
    expect(await shownTasks(tarn)).toEqual([
      done('file taxes'),
      open('water the plants on the balcony\nand in the hall'),
      open('buy milk'),
    ]);
    await expect.poll(() => syncStatus(tarn)).toBe('synced');
  });

  it('shows a change made on the server after a poll, but not while a task is being edited', async () => {
    const { tarn, id } = await openList('## Current\n\n- [ ] one\n- [ ] two');

    await writeOnServer(server, token, id, '## Current\n\n- [ ] one\n- [ ] two\n- [ ] three');
    await nudgePoll(tarn);
    await expect.poll(() => shownTasks(tarn)).toEqual([open('one'), open('two'), open('three')]);

    // Open the inline editor; the next change elsewhere is fetched but held back.
    await press(tarn, 'button', 'two');
    await element(tarn, 'textbox', 'Task text');
    const elsewhere = '## Current\n\n- [ ] zero\n- [ ] one\n- [ ] two\n- [ ] three';
    await writeOnServer(server, token, id, elsewhere);
    await nudgePoll(tarn);
    // Every fetch refreshes the device copy, so this tells that the poll has seen the change.
    await expect.poll(() => deviceCopy(tarn, id)).toBe(elsewhere);
    expect(await shownTasks(tarn)).toEqual([open('one'), open('two'), open('three')]);
    expect(await countOf(tarn, 'textbox', 'Task text')).toBe(1);

    // Ending the edit without a change lets it in, and nothing is written back.
    await pressKey(tarn, Key.ESCAPE);
    await expect
      .poll(() => shownTasks(tarn))
      .toEqual([open('zero'), open('one'), open('two'), open('three')]);
    expect(await syncStatus(tarn)).toBe('synced');
    expect(await storedText(server, token, id)).toBe(elsewhere);
  });

  it('keeps edits made while the server is unreachable and sends them once it is back', async () => {
    const { tarn, id } = await openList('## Current\n\n- [ ] one');
    await server.admin('faults/offline', {});

    await addTask(tarn, 'Current', 'two');
    await press(tarn, 'checkbox', 'one');
    await element(tarn, 'button', 'waiting');
    expect(await shownTasks(tarn)).toEqual([done('one'), open('two')]);

    await server.admin('faults/online', {});
    const sent = '## Current\n\n- [x] one\n- [ ] two';
    await pullToRefreshUntil(tarn, async () => (await storedText(server, token, id)) === sent);
    await expect.poll(() => syncStatus(tarn)).toBe('synced');
    await expect.poll(() => shownTasks(tarn)).toEqual([done('one'), open('two')]);
  });

  it('shows and sends a task typed right before the app was killed', async () => {
    const { tarn, id } = await openList('## Current\n\n- [ ] one');

    await addTask(tarn, 'Current', 'typed before the crash');
    await tarn.kill();
    // The write waits for a pause in typing, so nothing reached the server before the kill.
    expect(await storedText(server, token, id)).toBe('## Current\n\n- [ ] one');

    await tarn.restart();
    await expect
      .poll(() => shownTasks(tarn))
      .toEqual([open('one'), open('typed before the crash')]);
    await expect
      .poll(() => storedText(server, token, id))
      .toBe('## Current\n\n- [ ] one\n- [ ] typed before the crash');
    await expect.poll(() => syncStatus(tarn)).toBe('synced');
  });

  it('keeps a list of 2,000 tasks working: tick, edit, drag across sections and add', async () => {
    const numbered = (mark: string, label: string, from: number, to: number) =>
      Array.from({ length: to - from + 1 }, (_, i) => `- [${mark}] ${label} ${from + i}`);
    const list = (current: string[], later: string[], completed: string[]) =>
      [
        '## Current',
        '',
        ...current,
        '',
        '## Later',
        '',
        ...later,
        '',
        '## Recent completed',
        '',
        ...completed,
      ].join('\n');
    const current = numbered(' ', 'task', 1, 1500);
    const later = numbered(' ', 'task', 1501, 1900);
    const completed = numbered('x', 'done', 1, 100);
    const { tarn, id } = await openList(list(current, later, completed));
    const stored = () => storedText(server, token, id);

    // Tick: the first task goes to the top of the completed section, 1,900 rows further down.
    await press(tarn, 'checkbox', 'task 1');
    current.shift();
    completed.unshift('- [x] task 1');
    await expect.poll(stored).toBe(list(current, later, completed));

    // Edit the task that is now first.
    await press(tarn, 'button', 'task 2');
    await element(tarn, 'textbox', 'Task text');
    await typeText(tarn, ' and then task 3');
    await press(tarn, 'heading', 'Tasks');
    current[0] = '- [ ] task 2 and then task 3';
    await expect.poll(stored).toBe(list(current, later, completed));

    // Drag the ticked task from the top of the completed section up onto its header (the
    // header's toggle sits in the lower part of the row): it becomes the last task of Later.
    await scrollToRow(tarn, 'button', 'Section Recent completed');
    const header = await centreOf(tarn, await element(tarn, 'button', 'Section Recent completed'));
    await drag(tarn, await element(tarn, 'button', 'task 1'), { x: header.x, y: header.y - 12 });
    completed.shift();
    later.push('- [x] task 1');
    await expect.poll(stored).toBe(list(current, later, completed));

    // Add a task to Later: it comes after that section's last task.
    await scrollToRow(tarn, 'button', 'Section Later');
    await addTask(tarn, 'Later', 'a new one');
    later.push('- [ ] a new one');
    await expect.poll(stored).toBe(list(current, later, completed));
    await expect.poll(() => syncStatus(tarn)).toBe('synced');
  });
});

describe('a change made elsewhere before the app writes its own', () => {
  const START = '## Current\n\n- [ ] one';
  const PHONE = `${START}\n- [ ] Added on the phone`;
  const DESKTOP_FIRST = `${START}\n- [ ] Added on the desktop\n- [ ] Added on the phone`;

  it.each([
    ['stores the Markdown as sent', ['--verbatim']],
    ['rewrites the Markdown it stores', []],
  ])(
    'keeps a task added elsewhere and one added in the app before its next poll, against a server that %s',
    async (_, args) => {
      await server.stop();
      server = await startDevserver({ autoApprove: ADA, args });
      token = await server.mintToken(ADA);
      const { tarn, id } = await openList(START);

      // The phone adds a task; the app adds one before its next poll has seen that.
      await writeOnServer(server, token, id, PHONE);
      await addTask(tarn, 'Current', 'Added on the desktop');

      const stored = () => storedText(server, token, id);
      await expect.poll(async () => (await stored()).includes('Added on the desktop')).toBe(true);
      // A poll that happened to come between the two changes shows the phone's task first.
      const phoneFirst = `${PHONE}\n- [ ] Added on the desktop`;
      expect([DESKTOP_FIRST, phoneFirst]).toContain(await stored());
      const order =
        (await stored()) === DESKTOP_FIRST
          ? ['Added on the desktop', 'Added on the phone']
          : ['Added on the phone', 'Added on the desktop'];
      await expect.poll(() => shownTasks(tarn)).toEqual([open('one'), ...order.map(open)]);
      await expect.poll(() => syncStatus(tarn)).toBe('synced');
    },
  );

  it('merges the task typed before tarn was killed into the server copy after the restart', async () => {
    const { tarn, id } = await openList(START);
    await addTask(tarn, 'Current', 'Added on the desktop');
    await tarn.kill();
    expect(await storedText(server, token, id)).toBe(START);

    // While tarn is down, the phone adds a task; the restart replays the outbox.
    await writeOnServer(server, token, id, PHONE);
    await tarn.restart();
    await expect.poll(() => storedText(server, token, id)).toBe(DESKTOP_FIRST);
    await expect
      .poll(() => shownTasks(tarn))
      .toEqual([open('one'), open('Added on the desktop'), open('Added on the phone')]);
    await expect.poll(() => syncStatus(tarn)).toBe('synced');
  });

  it('takes the server’s rewriting of the app’s own last write as no change', async () => {
    const { tarn, id } = await openList('## Current\n\n## Later');
    const stored = () => storedText(server, token, id);

    // The app adds to an empty section; the server stores it with a blank line after the heading.
    await addTask(tarn, 'Later', 'first');
    await expect.poll(stored).toBe('## Current\n\n## Later\n\n- [ ] first');
    await writeOnServer(
      server,
      token,
      id,
      '## Current\n\n- [ ] Added on the phone\n\n## Later\n\n- [ ] first',
    );
    await addTask(tarn, 'Later', 'Added on the desktop');

    await expect
      .poll(stored)
      .toBe(
        '## Current\n\n- [ ] Added on the phone\n\n## Later\n\n- [ ] first\n- [ ] Added on the desktop',
      );
    await expect
      .poll(() => shownTasks(tarn))
      .toEqual([open('Added on the phone'), open('first'), open('Added on the desktop')]);
    await expect.poll(() => syncStatus(tarn)).toBe('synced');
  });
});
