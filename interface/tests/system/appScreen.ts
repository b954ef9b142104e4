// What a user sees and presses in the running app, found the way assistive technology finds it:
// by role and accessible name. The lookups run in the page; the presses and keys go through
// WebDriver as real input events.
import { Key, type WebElement } from 'selenium-webdriver';
import type { TarnApp } from './tarnApp';

const WAIT_MS = 15_000;

// Runs in the page: the visible elements with the role and the accessible name asked for, in
// document order. A small subset of the accessible-name rules, enough for this interface:
// aria-label, then aria-labelledby, then the text content.
const FIND_BY_ROLE = `
  const [role, name, withinRole] = arguments;
  const implicit = (el) => {
    const tag = el.localName;
    if (tag === 'button') return 'button';
    if (tag === 'textarea') return 'textbox';
    if (tag === 'input' && ['text', 'search', ''].includes(el.type)) return 'textbox';
    if (/^h[1-6]$/.test(tag)) return 'heading';
    if (tag === 'a' && el.hasAttribute('href')) return 'link';
    return null;
  };
  const roleOf = (el) => el.getAttribute('role') || implicit(el);
  const nameOf = (el) => {
    const label = el.getAttribute('aria-label');
    if (label) return label;
    const by = el.getAttribute('aria-labelledby');
    if (by) return by.split(/\\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' ').trim();
    return (el.textContent ?? '').trim();
  };
  const shown = (el) => el.getClientRects().length > 0 && !el.closest('[aria-hidden="true"]');
  const scopes = withinRole
    ? [...document.querySelectorAll('*')].filter((el) => roleOf(el) === withinRole && shown(el))
    : [document];
  return scopes.flatMap((scope) => [...scope.querySelectorAll('*')]).filter(
    (el) => roleOf(el) === role && shown(el) && (name === null || nameOf(el) === name));`;

export interface Find {
  /** Only inside an element of this role (e.g. "dialog"). */
  within?: string;
}

/** Waits for the element with `role` and accessible `name`; fails when there are several. */
export async function element(
  app: TarnApp,
  role: string,
  name: string,
  { within }: Find = {},
): Promise<WebElement> {
  let found: WebElement[] = [];
  await app.driver.wait(
    async () => {
      found = await app.execute<WebElement[]>(FIND_BY_ROLE, role, name, within ?? null);
      return found.length > 0;
    },
    WAIT_MS,
    `no ${role} named ${JSON.stringify(name)}${within ? ` in a ${within}` : ''}`,
  );
  if (found.length > 1)
    throw new Error(`${found.length} elements: ${role} ${JSON.stringify(name)}`);
  return found[0]!;
}

/** How many elements with `role` and accessible `name` are shown now. */
export async function countOf(app: TarnApp, role: string, name: string | null): Promise<number> {
  return (await app.execute<WebElement[]>(FIND_BY_ROLE, role, name, null)).length;
}

/**
 * Presses the element with `role` and accessible `name`. A control that is still sliding or
 * fading in (a sheet or a dialog) is pressed once it can be, as a user would wait for it.
 */
export async function press(app: TarnApp, role: string, name: string, find: Find = {}) {
  const end = Date.now() + WAIT_MS;
  for (;;) {
    try {
      const target = await element(app, role, name, find);
      await untilStill(app, target);
      await target.click();
      return;
    } catch (failure) {
      const { name: kind } = failure as Error;
      const settling =
        kind === 'ElementNotInteractableError' || kind === 'ElementClickInterceptedError';
      if (!settling || Date.now() > end) throw failure;
      await new Promise((done) => setTimeout(done, 100));
    }
  }
}

// Runs in the page: resolves once the element's box has stayed put for a few frames, or after
// two seconds. WebDriver aims a click at where the element is when the click is computed, so a
// control on a sheet that is still springing into place can be missed.
const UNTIL_STILL = `
  const [el, done] = arguments;
  const started = performance.now();
  let last = '';
  let still = 0;
  const look = () => {
    const { x, y, width, height } = el.getBoundingClientRect();
    const box = [x, y, width, height].join();
    still = box === last ? still + 1 : 0;
    last = box;
    if (still >= 3 || performance.now() - started > 2000) done(null);
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);`;

async function untilStill(app: TarnApp, target: WebElement): Promise<void> {
  await app.driver.executeAsyncScript(UNTIL_STILL, target);
}

// Runs in the page: scrolls the to-do list from its top, a screenful at a time, until an element
// with the role and accessible name asked for is in the page (the list keeps only the rows in
// view there), then brings it to the middle of the view. Resolves to whether it was found.
const SCROLL_TO = `
  const [role, name, done] = arguments;
  const list = document.querySelector('[data-todo-scroll]');
  const find = () => [...list.querySelectorAll(role === 'button' ? 'button' : '[role="' + role + '"]')]
    .find((el) => (el.getAttribute('aria-label') || el.textContent.trim()) === name);
  const frame = () => new Promise((resume) => requestAnimationFrame(() => requestAnimationFrame(resume)));
  (async () => {
    list.scrollTop = 0;
    for (;;) {
      await frame();
      const found = find();
      if (found) {
        found.scrollIntoView({ block: 'center' });
        await frame();
        return done(true);
      }
      if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1) return done(false);
      list.scrollTop += list.clientHeight;
    }
  })();`;

/**
 * Scrolls the to-do list until the element with `role` and accessible `name` is in view, as a
 * user scrolls a long list to find a row.
 */
export async function scrollToRow(app: TarnApp, role: string, name: string): Promise<void> {
  const found = (await app.driver.executeAsyncScript(SCROLL_TO, role, name)) as boolean;
  if (!found) throw new Error(`no ${role} named ${JSON.stringify(name)} in the list`);
}

/** Presses the "More actions" button in the row of the task whose text is `task`. */
export async function openTaskMenu(app: TarnApp, task: string) {
  const button = await app.execute<WebElement | null>(
    `const box = [...document.querySelectorAll('[role="checkbox"]')]
       .find((candidate) => candidate.getAttribute('aria-label') === arguments[0]);
     return box?.closest('[data-task-row]')?.querySelector('[aria-label="More actions"]') ?? null;`,
    task,
  );
  if (!button) throw new Error(`no task ${JSON.stringify(task)}`);
  await button.click();
}

/** Types into the focused element; "\n" is sent as Enter, and Shift+Enter with `shiftEnter`. */
export async function typeText(app: TarnApp, text: string, { shiftEnter = false } = {}) {
  const actions = app.driver.actions();
  text.split('\n').forEach((line, index) => {
    if (index > 0) {
      if (shiftEnter) actions.keyDown(Key.SHIFT).sendKeys(Key.ENTER).keyUp(Key.SHIFT);
      else actions.sendKeys(Key.ENTER);
    }
    if (line) actions.sendKeys(line);
  });
  await actions.perform();
}

/** Presses one key, e.g. Key.ESCAPE or Key.F5. */
export async function pressKey(app: TarnApp, key: string) {
  await app.driver.actions().sendKeys(key).perform();
}

export interface ShownTask {
  text: string;
  checked: boolean;
}

/** The tasks on screen, top to bottom, by their check boxes. */
export function shownTasks(app: TarnApp): Promise<ShownTask[]> {
  return app.execute<ShownTask[]>(`
    return [...document.querySelectorAll('[role="checkbox"]')].map((box) => ({
      text: box.getAttribute('aria-label'),
      checked: box.getAttribute('aria-checked') === 'true',
    }));`);
}

/** The status the sync badge shows ("synced", "offline", …), or null without a badge. */
export function syncStatus(app: TarnApp): Promise<string | null> {
  return app.execute<string | null>(
    `return document.querySelector('[data-status]')?.getAttribute('data-status') ?? null;`,
  );
}

/** The page's persistent key-value storage. */
export function deviceStorage(app: TarnApp): Promise<Record<string, string>> {
  return app.execute<Record<string, string>>('return { ...localStorage };');
}

/**
 * Brings the to-do list's next poll forward, as a live change message from the companion backend
 * would (the app exposes this under WebDriver only), instead of waiting out the poll interval.
 */
export async function nudgePoll(app: TarnApp): Promise<void> {
  await app.execute(`window.__TARN_AUTOMATION__.nudge('documents');`);
}

/** The text of the device copy the app keeps of a document, or null. */
export async function deviceCopy(app: TarnApp, id: string): Promise<string | null> {
  const stored = (await deviceStorage(app))[`tarn.offline.doc.${id}`];
  return stored ? (JSON.parse(stored) as { text: string }).text : null;
}
