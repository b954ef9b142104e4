// The to-do screen at 50 and at 2,000 tasks, in the real tarn: start to the list shown from the
// device copy, and how long the screen takes to answer a tick, a keystroke in the new-task
// dialog, a keystroke in the inline editor and one step of a drag. The 2,000 tasks stand as a
// year of use leaves them: 1,500 in the first section, 400 in a second and 100 completed (the
// 50 in the same proportions).
//
// Starts are timed as bench/listStartup.ts times them (process start to the page's
// "tarn:todo-list-shown" mark, read through WebKitWebDriver, while the server holds every
// documents.info answer back, so the list shown is the device copy); the two sizes alternate
// run by run. Interactions are driven through WebKitWebDriver as real input events; a probe in
// the page takes the time from the event's first listener to the end of the next frame (a
// message posted from the frame's animation callback runs once that frame is painted).
//
// Goals at 2,000 tasks: tick and drag step at most 50 ms at the median, a keystroke at most
// 16 ms, and the list shown within 1.5 times the 50-task start.
//
// Usage (inside Xvfb and a D-Bus session with an unlocked keyring; see listInteractions.sh):
//   TARN_DEVSERVER=… node bench/run.mjs bench/listInteractions.ts RUNS TARN
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Key, type WebDriver, type WebElement } from 'selenium-webdriver';
import {
  LIST_SHOWN_MARK,
  apiCall,
  pageTimes,
  pause,
  signIn,
  startDriven,
  tarnEnvironment,
  waitFor,
  type Driven,
} from './drivenApp';
import { median } from './measure';
import { startDevserver, type Devserver } from '../tests/devserver';
import { benchLine } from './benchLine';

// After the module: run.mjs takes the argument before these.
const [runs, tarn] = process.argv.slice(3) as [string, string];

const SIZES = [50, 2000] as const;
/** How long the server holds documents.info back during measured starts. */
const SLOW_SERVER_MS = 30_000;
const TICKS = 15;
const KEYSTROKES = 20;
const DRAGS = 2;
const DRAG_STEPS = 12;
const DRAG_STEP_PX = 6;
/** Time between the frame of one measured input and the next input. */
const INPUT_GAP_MS = 120;
/** Time between two steps of a drag, which goes out as one chain of input actions. */
const DRAG_STEP_GAP_MS = 250;

const FIRST_SECTION = 'Current';

/** `count` tasks: three quarters in the first section, a fifth in a second, the rest done. */
export function todoText(count: number): string {
  const later = Math.round(count * 0.2);
  const done = Math.round(count * 0.05);
  const current = count - later - done;
  const task = (mark: string, label: string) => (n: number) =>
    `- [${mark}] ${label} ${n + 1}: ${['call', 'write to', 'pay', 'book', 'read'][n % 5]} ${
      ['the plumber', 'Anna about the trip', 'the garage bill', 'a table for Friday'][n % 4]
    }`;
  const lines = (n: number, line: (n: number) => string) =>
    Array.from({ length: n }, (_, i) => line(i));
  return [
    `## ${FIRST_SECTION}`,
    '',
    ...lines(current, task(' ', 'task')),
    '',
    '## Later',
    '',
    ...lines(later, task(' ', 'later')),
    '',
    '## Recent completed',
    '',
    ...lines(done, task('x', 'done')),
  ].join('\n');
}

// --- The probe in the page ---------------------------------------------------------------------

// Runs in the page: for the armed kind of input, the milliseconds from the event's first
// listener (on the window, in the capture phase) to the end of the next frame. Pointer moves
// count only while a row is being dragged.
const INSTALL_PROBE = `
  if (window.__benchProbe) return;
  const probe = { kind: null, samples: [] };
  window.__benchProbe = probe;
  const measure = (kind, wanted) => window.addEventListener(kind, () => {
    if (probe.kind !== kind || (wanted && !wanted())) return;
    const start = performance.now();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => probe.samples.push(performance.now() - start);
      channel.port2.postMessage(null);
    });
  }, true);
  measure('click');
  measure('keydown');
  measure('pointermove', () => document.querySelector('[data-dragging]') !== null);`;

async function arm(session: WebDriver, kind: 'click' | 'keydown' | 'pointermove') {
  await session.executeScript(
    'window.__benchProbe.kind = arguments[0]; window.__benchProbe.samples = [];',
    kind,
  );
}

const samplesSoFar = (session: WebDriver) =>
  session.executeScript<number>('return window.__benchProbe.samples.length;');

/** Waits until `count` inputs have had their frame, so that no two inputs share one. */
async function framed(session: WebDriver, count: number, what: string): Promise<void> {
  await waitFor(async () => (await samplesSoFar(session)) >= count, what, 30_000);
  await pause(INPUT_GAP_MS);
}

async function collect(session: WebDriver, expected: number, what: string): Promise<number[]> {
  await framed(session, expected, what);
  return session.executeScript<number[]>(
    'const { samples } = window.__benchProbe; window.__benchProbe.kind = null; return samples;',
  );
}

async function find(session: WebDriver, script: string, what: string): Promise<WebElement> {
  return waitFor(() => session.executeScript<WebElement | null>(script), what, 15_000);
}

// --- The interactions --------------------------------------------------------------------------

/** Ticks the first open task, again and again: each moves to the completed section. */
async function ticks(session: WebDriver): Promise<number[]> {
  await arm(session, 'click');
  for (let tick = 0; tick < TICKS; tick += 1) {
    const box = await find(
      session,
      `return document.querySelector('[role="checkbox"][aria-checked="false"]');`,
      'an open task',
    );
    await box.click();
    await framed(session, tick + 1, 'a tick');
  }
  return collect(session, TICKS, 'ticks');
}

/** Types one key at a time into the focused field. */
async function keystrokes(session: WebDriver, what: string): Promise<number[]> {
  await arm(session, 'keydown');
  for (let key = 0; key < KEYSTROKES; key += 1) {
    await session
      .actions()
      .sendKeys('typing a task'[key % 13]!)
      .perform();
    await framed(session, key + 1, what);
  }
  const samples = await collect(session, KEYSTROKES, what);
  await session.actions().sendKeys(Key.ESCAPE).perform();
  await pause(500);
  return samples;
}

async function dialogKeystrokes(session: WebDriver): Promise<number[]> {
  const add = await find(
    session,
    `return document.querySelector('[aria-label="Add a task in ${FIRST_SECTION}"]');`,
    'the add button',
  );
  await add.click();
  await find(session, `return document.querySelector('[role="dialog"] textarea');`, 'the dialog');
  return keystrokes(session, 'keystrokes in the new-task dialog');
}

async function inlineKeystrokes(session: WebDriver): Promise<number[]> {
  const text = await find(
    session,
    `return document.querySelector('[data-task-row] button:not([role]):not([aria-label])');`,
    'a task text',
  );
  await text.click();
  await find(session, `return document.querySelector('[data-task-row] textarea');`, 'the editor');
  return keystrokes(session, 'keystrokes in the inline editor');
}

/** Holds the fourth task row, then moves it down a few pixels at a time. */
async function dragSteps(session: WebDriver): Promise<number[]> {
  const samples: number[] = [];
  for (let drag = 0; drag < DRAGS; drag += 1) {
    const start = await session.executeScript<{ x: number; y: number }>(`
      const row = document.querySelectorAll('[data-task-row]')[3];
      const { left, top, width, height } = row.getBoundingClientRect();
      return { x: Math.round(left + width / 2), y: Math.round(top + height / 2) };`);
    await arm(session, 'pointermove');
    let actions = session.actions().move({ x: start.x, y: start.y }).press().pause(300);
    for (let step = 1; step <= DRAG_STEPS; step += 1) {
      actions = actions
        .move({ x: start.x, y: start.y + step * DRAG_STEP_PX, duration: 0 })
        .pause(DRAG_STEP_GAP_MS);
    }
    await actions.release().perform();
    samples.push(...(await collect(session, DRAG_STEPS - 1, 'drag steps')));
    await pause(1000);
  }
  return samples;
}

// --- The measurement ---------------------------------------------------------------------------

interface Size {
  tasks: number;
  server: Devserver;
  env: NodeJS.ProcessEnv;
  starts: number[];
  inputs: Map<string, number[]>;
}

async function prepare(tasks: number): Promise<Size> {
  const server = await startDevserver();
  const token = await signIn(server);
  const collection = await apiCall(server, 'collections.create', { name: 'Tarn' }, token);
  await apiCall(
    server,
    'documents.create',
    { title: 'Tasks', text: todoText(tasks), collectionId: collection.data.id, publish: true },
    token,
  );
  // Each size keeps its own website data, so its device copy is its own.
  const dataHome = join(process.env.XDG_DATA_HOME ?? '/tmp', `list-${tasks}`);
  mkdirSync(dataHome, { recursive: true });
  const env = { ...tarnEnvironment(server), XDG_DATA_HOME: dataHome };
  return { tasks, server, env, starts: [], inputs: new Map() };
}

/** tarn on this size's server and data, signed in as its user, with its list on screen. */
async function startTarn(size: Size): Promise<{ program: Driven; shownMs: number }> {
  await signIn(size.server);
  const program = await startDriven({
    binary: tarn,
    args: ['--automation'],
    env: size.env,
    browserName: 'Tarn',
  });
  try {
    const { shownMs } = await pageTimes(program.session, LIST_SHOWN_MARK);
    return { program, shownMs: shownMs! - program.startedMs };
  } catch (failure) {
    await program.close();
    throw failure;
  }
}

// Runs in the page: whether the list is in step with the server and its copy is on the device.
const SYNCED_AND_KEPT = `
  return document.querySelector('[data-status]')?.getAttribute('data-status') === 'synced' &&
    Object.keys(localStorage).some((key) => key.startsWith('tarn.offline.doc.'));`;

/** The unmeasured first start: tarn finds its personal space and keeps the list on the device. */
async function firstStart(size: Size): Promise<void> {
  const { program } = await startTarn(size);
  try {
    await waitFor(() => program.session.executeScript<boolean>(SYNCED_AND_KEPT), 'the device copy');
  } finally {
    await program.close();
  }
}

async function measureInputs(size: Size): Promise<void> {
  const { program } = await startTarn(size);
  const { session } = program;
  try {
    await waitFor(() => session.executeScript<boolean>(SYNCED_AND_KEPT), 'the synced list');
    await session.executeScript(INSTALL_PROBE);
    size.inputs.set('tick', await ticks(session));
    size.inputs.set('keystroke, new-task dialog', await dialogKeystrokes(session));
    size.inputs.set('keystroke, inline editor', await inlineKeystrokes(session));
    size.inputs.set('drag step', await dragSteps(session));
  } finally {
    await program.close();
  }
}

/** The value below which 95% of the samples lie (nearest rank). */
function p95(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(0.95 * sorted.length) - 1)]!;
}

const GOALS_MS: Record<string, number> = {
  tick: 50,
  'keystroke, new-task dialog': 16,
  'keystroke, inline editor': 16,
  'drag step': 50,
};

function report(small: Size, large: Size): void {
  const ms = (value: number) => `${value.toFixed(1)} ms`;
  const met = (ok: boolean) => (ok ? 'met' : 'MISSED');
  console.log(`runs: ${runs} starts of each size, alternating; medians and 95th percentiles`);
  const shownSmall = median(small.starts);
  const shownLarge = median(large.starts);
  const ratio = shownLarge / shownSmall;
  console.log(
    `start to the list shown from the device copy: ${small.tasks} tasks ${ms(shownSmall)}, ` +
      `${large.tasks} tasks ${ms(shownLarge)} (${ratio.toFixed(2)}x; goal at most 1.5x: ` +
      `${met(ratio <= 1.5)})`,
  );
  benchLine({
    bench: 'list interactions',
    what: `start to the list shown, ${large.tasks} tasks`,
    figure: ms(shownLarge),
    baseline: `${small.tasks} tasks ${ms(shownSmall)}`,
    ratio,
    goal: 'at most 1.5',
    met: ratio <= 1.5,
  });
  for (const [name, goal] of Object.entries(GOALS_MS)) {
    const a = small.inputs.get(name)!;
    const b = large.inputs.get(name)!;
    console.log(
      `${name} to the next frame: ${small.tasks} tasks ${ms(median(a))} (p95 ${ms(p95(a))}), ` +
        `${large.tasks} tasks ${ms(median(b))} (p95 ${ms(p95(b))}); ` +
        `goal at most ${goal} ms at the median: ${met(median(b) <= goal)}`,
    );
    benchLine({
      bench: 'list interactions',
      what: `${name} to the next frame, ${large.tasks} tasks (median)`,
      figure: ms(median(b)),
      baseline: `${small.tasks} tasks ${ms(median(a))}`,
      ratio: median(b) / median(a),
      goal: `figure at most ${goal} ms`,
      met: median(b) <= goal,
    });
  }
}

export async function main(): Promise<void> {
  const sizes: Size[] = [];
  try {
    for (const tasks of SIZES) sizes.push(await prepare(tasks));
    // The first start finds the personal space and keeps the document on the device.
    for (const size of sizes) await firstStart(size);
    for (const size of sizes) {
      await size.server.admin('faults/latency', { method: 'documents.info', ms: SLOW_SERVER_MS });
    }
    for (let run = 0; run < Number(runs); run += 1) {
      for (const size of sizes) {
        const { program, shownMs } = await startTarn(size);
        await program.close();
        if (shownMs >= SLOW_SERVER_MS) {
          throw new Error(
            `${size.tasks} tasks: the list took ${shownMs} ms: it may not have come from the device`,
          );
        }
        size.starts.push(shownMs);
      }
    }
    for (const size of sizes) {
      await size.server.admin('faults/latency', { method: 'documents.info', ms: 0 });
      await measureInputs(size);
    }
    report(sizes[0]!, sizes[1]!);
  } finally {
    for (const size of sizes) await size.server.stop();
  }
}
