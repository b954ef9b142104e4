// Tarn as a citizen of a laptop. Signed in, the to-do list shown, the window minimised: the CPU
// time of every process (tarn and its WebKit web and network processes) over an idle stretch,
// their context switches (wake-ups), and the timers and animation frames that fire in the page
// meanwhile. Then the memory (PSS, all processes) after opening and closing 50 notes and browsing
// 2,000 in the notes tab, against the same app freshly started. And the fresh start (time to the
// list, memory) under each WebKit cache model the host can be asked for.
// Usage (through idleCitizen.sh): idleCitizen.ts SECONDS TARN
import { readFileSync, readdirSync } from 'node:fs';
import { startDevserver, type Devserver } from '../tests/devserver';
import { benchLine } from './benchLine';
import { median } from './measure';
import {
  LIST_SHOWN_MARK,
  apiCall,
  pageTimes,
  pause,
  preparePersonalSpace,
  signIn,
  startDriven,
  tarnEnvironment,
  waitFor,
  type Driven,
} from './drivenApp';

const NOTES = 2000;
const OPENED = 50;
const SETTLE_MS = 5000;
const CPU_GOAL_S_PER_5_MIN = 1;
const MEMORY_GOAL = 1.3;
const TICKS = 100;

// --- Processes ---------------------------------------------------------------------------------

function family(pid: number): number[] {
  const found = [pid];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const text = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
      for (const child of text ? text.split(' ') : []) found.push(...family(Number(child)));
    }
  } catch {
    // ended meanwhile
  }
  return found;
}

interface Sample {
  name: string;
  cpuTicks: number;
  switches: number;
  pssKb: number;
}

function sample(pid: number): Sample | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    const count = (name: string) =>
      Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status)?.[1] ?? 0);
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return {
      name: readFileSync(`/proc/${pid}/comm`, 'utf8').trim(),
      cpuTicks: Number(fields[11]) + Number(fields[12]),
      switches: count('voluntary_ctxt_switches') + count('nonvoluntary_ctxt_switches'),
      pssKb: Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0),
    };
  } catch {
    return null;
  }
}

function samples(root: number): Map<number, Sample> {
  const all = new Map<number, Sample>();
  for (const pid of family(root)) {
    const taken = sample(pid);
    if (taken) all.set(pid, taken);
  }
  return all;
}

const totalPssMb = (all: Map<number, Sample>) =>
  [...all.values()].reduce((sum, one) => sum + one.pssKb, 0) / 1024;

/** Each process's share, to tell which one grew. */
const pssByProcess = (all: Map<number, Sample>) =>
  [...all.values()].map((one) => `${one.name} ${(one.pssKb / 1024).toFixed(1)}`).join(', ');

// --- In the page -------------------------------------------------------------------------------

/** Counts, from now on, the timer callbacks and animation frames that run in the page. */
const COUNT_TIMERS = `
  const fired = (window.__benchFired = { frames: 0, timers: {} });
  const wrap = (name) => {
    const original = window[name];
    window[name] = function (callback, delay, ...rest) {
      const key = name + ' ' + (Number(delay) || 0) + ' ms';
      const counted = typeof callback === 'function'
        ? function (...args) { fired.timers[key] = (fired.timers[key] || 0) + 1; return callback.apply(this, args); }
        : callback;
      return original.call(window, counted, delay, ...rest);
    };
  };
  wrap('setTimeout');
  wrap('setInterval');
  const frame = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => frame.call(window, (time) => { fired.frames += 1; callback(time); });`;

async function openNotesTab(session: Driven['session']) {
  const [, notes] = await session.findElements({ css: '[role="tab"]' });
  if (!notes) throw new Error('no notes tab');
  await notes.click();
  await waitFor(
    async () =>
      (await session.findElements({ css: '[data-tab="notes"] [data-note-id]' })).length > 0,
    'the notes list',
  );
}

/**
 * Clicks the element found by `css`, finding it again when the list re-rendered it between the
 * look and the click (a poll's answer, the virtual list paging).
 */
async function clickFresh(session: Driven['session'], css: string, what: string, limitMs?: number) {
  await waitFor(
    async () => {
      const [found] = await session.findElements({ css });
      if (!found) return false;
      try {
        await found.click();
        return true;
      } catch (failure) {
        if ((failure as Error).name === 'StaleElementReferenceError') return false;
        throw failure;
      }
    },
    what,
    limitMs,
  );
}

const ROW_IN_VIEW = `
  const [title] = arguments;
  const list = document.querySelector('[data-tab="notes"] [data-notes-scroll]');
  const row = [...list.querySelectorAll('[data-note-id]')].find((r) => r.getAttribute('aria-label') === title);
  if (!row) {
    list.scrollTop += 300;
    return false;
  }
  row.scrollIntoView({ block: 'center' });
  return true;`;

async function openAndClose(session: Driven['session'], title: string) {
  // A click that lands while the list re-renders under it (a poll, paging, the scroll that brings
  // the row into view) may open nothing: clicked again until the note screen is there.
  const opened = async () => (await session.findElements({ css: '[data-note-screen]' })).length > 0;
  await waitFor(async () => {
    // The list draws only the rows near its view: it is scrolled until the row is drawn, and the
    // row to the middle, where paging and the pull at the top leave it in place.
    if (!(await session.executeScript<boolean>(ROW_IN_VIEW, title))) return false;
    await pause(200);
    await clickFresh(
      session,
      `[data-tab="notes"] [data-note-id][aria-label="${title}"]`,
      `the row of ${title}`,
      2000,
    ).catch(() => undefined);
    return waitFor(opened, `${title}'s screen`, 5000).catch(() => false);
  }, `${title}'s screen`);
  await waitFor(
    async () =>
      (await session.findElements({ css: '[data-note-screen] [data-status="synced"]' })).length > 0,
    `${title} open`,
  );
  await clickFresh(session, '[data-note-screen] header button', `${title}'s back button`);
  await waitFor(
    async () => (await session.findElements({ css: '[data-note-screen]' })).length === 0,
    `${title} closed`,
  );
}

/** Scrolls the list of all notes to its last row, paging in as it goes, and back to the top. */
const BROWSE_ALL = `
  const [total] = arguments;
  const done = arguments[arguments.length - 1];
  const list = document.querySelector('[data-notes-scroll]');
  const rows = () => Math.max(0, ...[...list.querySelectorAll('[data-row-index]')].map((r) => Number(r.dataset.rowIndex) + 1));
  let still = 0;
  const step = () => {
    const before = list.scrollTop;
    list.scrollTop = before + 2000;
    if (list.scrollTop === before) {
      if (rows() >= total) { list.scrollTop = 0; return done(rows()); }
      if (++still > 1200) return done(rows());
    } else still = 0;
    setTimeout(step, 16);
  };
  step();`;

// --- The runs ----------------------------------------------------------------------------------

async function seedNotes(server: Devserver, token: string) {
  const collection = await apiCall(
    server,
    'collections.create',
    { name: 'Archive', permission: 'read_write' },
    token,
  );
  for (let start = 0; start < NOTES; start += 25) {
    await Promise.all(
      Array.from({ length: Math.min(25, NOTES - start) }, (_, offset) =>
        apiCall(
          server,
          'documents.create',
          {
            title: `Note ${start + offset + 1}`,
            text: `# Note ${start + offset + 1}\n\nSome text of note ${start + offset + 1}, with a [link](https://example.com).\n\n- one\n- two`,
            collectionId: collection.data.id,
            publish: true,
          },
          token,
        ),
      ),
    );
  }
}

async function startTarn(tarn: string, env: NodeJS.ProcessEnv) {
  const driven = await startDriven({
    binary: tarn,
    args: ['--automation'],
    env,
    browserName: 'Tarn',
  });
  const { shownMs } = await pageTimes(driven.session, LIST_SHOWN_MARK);
  return { driven, startMs: shownMs! - driven.startedMs };
}

export async function main(): Promise<void> {
  const [secondsText, tarn] = process.argv.slice(3);
  const seconds = Number(secondsText);
  if (!tarn || !(seconds > 0)) throw new Error('usage: idleCitizen.ts SECONDS TARN');
  const server = await startDevserver();
  try {
    const token = await signIn(server);
    await preparePersonalSpace(server, token);
    await seedNotes(server, token);
    const env = tarnEnvironment(server);

    // Fresh starts under each cache model, alternating, three each.
    const models = ['', 'document-viewer', 'document-browser'];
    const fresh = new Map(
      models.map((model) => [model, { startMs: [] as number[], pssMb: [] as number[] }]),
    );
    for (let round = 0; round < 3; round++) {
      for (const model of models) {
        const { driven, startMs } = await startTarn(tarn, {
          ...env,
          TARN_WEBKIT_CACHE_MODEL: model || undefined,
        });
        await pause(SETTLE_MS);
        fresh.get(model)!.startMs.push(startMs);
        fresh.get(model)!.pssMb.push(totalPssMb(samples(driven.pid)));
        await driven.close();
      }
    }
    const base = fresh.get('')!;
    console.log('fresh start, medians of 3: start to the list shown, memory (PSS, all processes)');
    for (const model of models) {
      const figures = fresh.get(model)!;
      const startRatio = median(figures.startMs) / median(base.startMs);
      const memoryRatio = median(figures.pssMb) / median(base.pssMb);
      console.log(
        `  cache model ${model || "WebKit's default"}: ${median(figures.startMs).toFixed(0)} ms (${startRatio.toFixed(2)}x), ${median(figures.pssMb).toFixed(1)} MiB (${memoryRatio.toFixed(2)}x)`,
      );
      if (model) {
        benchLine({
          bench: 'citizen',
          what: `fresh memory, cache model ${model}`,
          figure: `${median(figures.pssMb).toFixed(1)} MiB`,
          baseline: `WebKit's default ${median(base.pssMb).toFixed(1)} MiB`,
          ratio: memoryRatio,
          goal: 'informative (below 1 without a slower start would be kept)',
          met: true,
        });
      }
    }

    // Idle, in the background.
    const { driven } = await startTarn(tarn, env);
    try {
      const { session, pid } = driven;
      await pause(SETTLE_MS);
      const fresh = samples(pid);
      const freshMb = totalPssMb(fresh);
      console.log(`fresh, MiB: ${pssByProcess(fresh)}`);
      await session
        .manage()
        .window()
        .minimize()
        .catch(() => undefined);
      await pause(1000);
      const visibility = await session.executeScript<string>('return document.visibilityState;');
      await session.executeScript(COUNT_TIMERS);
      const before = samples(pid);
      await pause(seconds * 1000);
      const after = samples(pid);
      const fired = await session.executeScript<{ frames: number; timers: Record<string, number> }>(
        'return window.__benchFired;',
      );
      let cpuTicks = 0;
      let switches = 0;
      console.log(`idle ${seconds} s, page ${visibility}:`);
      for (const [member, end] of after) {
        const start = before.get(member);
        if (!start) continue;
        cpuTicks += end.cpuTicks - start.cpuTicks;
        switches += end.switches - start.switches;
        console.log(
          `  ${end.name.padEnd(22)} cpu ${((end.cpuTicks - start.cpuTicks) / TICKS).toFixed(2)} s, ${end.switches - start.switches} context switches`,
        );
      }
      console.log(
        `  page: ${fired.frames} animation frames; timers fired: ${JSON.stringify(fired.timers)}`,
      );
      const cpuPer5Min = (cpuTicks / TICKS) * (300 / seconds);
      benchLine({
        bench: 'citizen',
        what: `idle CPU, all processes, per 5 minutes (measured over ${seconds} s, page ${visibility})`,
        figure: `${cpuPer5Min.toFixed(2)} s`,
        baseline: `${CPU_GOAL_S_PER_5_MIN} s`,
        ratio: cpuPer5Min / CPU_GOAL_S_PER_5_MIN,
        goal: 'below 1',
        met: cpuPer5Min < CPU_GOAL_S_PER_5_MIN,
      });
      benchLine({
        bench: 'citizen',
        what: 'idle wake-ups (context switches), all processes, per minute',
        figure: `${((switches * 60) / seconds).toFixed(0)}`,
        baseline: 'none',
        ratio: null,
        goal: `informative; page animation frames ${fired.frames}`,
        met: fired.frames === 0,
      });

      // Fifty notes opened and closed, then all 2,000 browsed.
      await session
        .manage()
        .window()
        .setRect({ width: 900, height: 800 })
        .catch(() => undefined);
      await openNotesTab(session);
      for (let index = 1; index <= OPENED; index++)
        await openAndClose(session, `Note ${NOTES + 1 - index}`);
      await session.manage().setTimeouts({ script: 600_000 });
      const rows = await session.executeAsyncScript<number>(BROWSE_ALL, NOTES);
      await pause(SETTLE_MS);
      const used = samples(pid);
      const usedMb = totalPssMb(used);
      console.log(
        `after, MiB: ${pssByProcess(used)}; page elements ${await session.executeScript('return document.getElementsByTagName("*").length;')}`,
      );
      console.log(
        `memory: fresh ${freshMb.toFixed(1)} MiB, after ${OPENED} notes opened and ${rows} browsed ${usedMb.toFixed(1)} MiB`,
      );
      benchLine({
        bench: 'citizen',
        what: `memory after ${OPENED} notes opened and ${rows} browsed (PSS, all processes)`,
        figure: `${usedMb.toFixed(1)} MiB`,
        baseline: `fresh start ${freshMb.toFixed(1)} MiB`,
        ratio: usedMb / freshMb,
        goal: `at most ${MEMORY_GOAL}`,
        met: usedMb / freshMb <= MEMORY_GOAL,
      });
    } finally {
      await driven.close();
    }
  } finally {
    await server.stop();
  }
}
