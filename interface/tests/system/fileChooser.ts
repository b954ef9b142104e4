// The host's GTK file chooser, used as a person would: xdotool types the path into it. Shared by
// the full-system tests and the upload benchmark.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const pause = (ms: number) => new Promise((resume) => setTimeout(resume, ms));
const LIMIT_MS = 15_000;

/** The visible windows titled `title`. */
async function windowsNamed(title: string): Promise<string[]> {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', title]);
    return stdout.trim().split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits with 1 when no window matches
  }
}

async function waitForWindows(title: string, present: boolean): Promise<string[]> {
  const end = Date.now() + LIMIT_MS;
  for (;;) {
    const found = await windowsNamed(title);
    if (found.length > 0 === present) return found;
    if (Date.now() > end)
      throw new Error(`the file chooser "${title}" did not ${present ? 'open' : 'close'}`);
    await pause(100);
  }
}

/** Types `path` into the open file chooser titled `title` and accepts it. */
export async function choose(title: string, path: string): Promise<void> {
  const [window] = await waitForWindows(title, true);
  // Without a window manager nothing gives the new window the keyboard: give it, and the pointer.
  await run('xdotool', ['windowfocus', '--sync', window!]);
  await run('xdotool', ['mousemove', '--window', window!, '20', '20']);
  await pause(500);
  await run('xdotool', ['key', '--clearmodifiers', 'ctrl+l']);
  await pause(300);
  await run('xdotool', ['type', '--delay', '30', path]);
  await pause(300);
  await run('xdotool', ['key', 'Return']);
  await waitForWindows(title, false);
}
