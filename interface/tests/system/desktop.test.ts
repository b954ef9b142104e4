// @vitest-environment node
// Tarn as an installed desktop application: the .deb and what it puts in place, tarn:// links
// handed to the one running window by later starts, the window's size and place kept across
// starts, and the desktop's dark style followed while the app runs.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { promisify } from 'node:util';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startDevserver, type Devserver } from '../devserver';
import { element } from './appScreen';
import { noteTitle } from './noteScreen';
import { endTest, keepEvidence, signIn, startTarn } from './outlineSession';
import {
  TARN_BINARY,
  TarnApp,
  tarnProcessesInSession,
  temporaryDirectory,
  type TarnOptions,
} from './tarnApp';

const run = promisify(execFile);

const APP_ID = 'com.quillmoor.tarn.desktop';
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256];
const BUILD = resolve(dirname(TARN_BINARY), '..');

let deb = '';
let root = '';
/** The tarn the .deb installs. */
let installed = '';

// The package is made once for the file: CPack from the build tarn was built in, unless $TARN_DEB
// names one made already.
beforeAll(async () => {
  const packages = temporaryDirectory('tarn-deb-');
  if (process.env.TARN_DEB) {
    deb = process.env.TARN_DEB;
  } else {
    await run(
      'cpack',
      ['-G', 'DEB', '-B', packages, '--config', join(BUILD, 'CPackConfig.cmake')],
      {
        maxBuffer: 1 << 24,
      },
    );
    const { stdout } = await run('sh', ['-c', `ls ${packages}/*.deb`]);
    deb = stdout.trim();
  }
  root = temporaryDirectory('tarn-root-');
  await run('dpkg', ['-x', deb, root]);
  installed = join(root, 'usr/bin/tarn');
}, 300_000);

/** Width and height of a PNG file, from its header. */
function pngSize(file: string): [number, number] {
  const bytes = readFileSync(file);
  expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe('the .deb', () => {
  it('installs the executable, the desktop file, the icons and the AppStream metadata', async () => {
    expect(statSync(installed).mode & 0o111).not.toBe(0);
    const desktopFile = join(root, `usr/share/applications/${APP_ID}.desktop`);
    const entry = readFileSync(desktopFile, 'utf8');
    expect(entry).toContain('\nExec=tarn %u\n');
    expect(entry).toContain('\nMimeType=x-scheme-handler/tarn;\n');
    expect(entry).toContain(`\nIcon=${APP_ID}\n`);
    for (const size of ICON_SIZES) {
      expect(
        pngSize(join(root, `usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`)),
      ).toEqual([size, size]);
    }
    const metainfo = join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`);
    expect(readFileSync(metainfo, 'utf8')).toContain(
      `<launchable type="desktop-id">${APP_ID}.desktop</launchable>`,
    );

    // The validators of the desktop: each fails with a message on anything it rejects.
    await run('desktop-file-validate', [desktopFile]);
    await run('appstreamcli', ['validate', '--no-net', metainfo]);

    // Nothing of the devserver or the tests comes along.
    const { stdout: listing } = await run('dpkg-deb', ['-c', deb]);
    expect(listing).not.toMatch(/devserver|gtest|tarn_test|_tests/);
  });

  it('depends on the libraries the executable links against, as dpkg-shlibdeps found them', async () => {
    const { stdout } = await run('dpkg-deb', ['-f', deb, 'Package', 'Depends']);
    expect(stdout).toMatch(/^Package: tarn$/m);
    const depends = /^Depends: (.*)$/m.exec(stdout)?.[1] ?? '';
    for (const library of [
      'libwebkit2gtk-4.1-0',
      'libgtk-3-0',
      'libsecret-1-0',
      'libcurl4',
      'libc6',
    ]) {
      expect(depends).toMatch(new RegExp(`(^|, )${library.replace(/\./g, '\\.')} \\(>= `));
    }
  });

  it('registers the desktop file as the handler of tarn:// links', async () => {
    // A scratch data home holding what the package installed, as the desktop's own database
    // update does on installation; nothing of the machine's own registrations is seen.
    const share = join(root, 'usr/share');
    await run('update-desktop-database', [join(share, 'applications')]);
    const env = {
      ...process.env,
      XDG_DATA_HOME: share,
      XDG_DATA_DIRS: temporaryDirectory('tarn-empty-'),
      XDG_CONFIG_HOME: temporaryDirectory('tarn-config-'),
      XDG_CONFIG_DIRS: temporaryDirectory('tarn-empty-'),
      XDG_CURRENT_DESKTOP: undefined,
      DE: undefined,
    };
    const { stdout } = await run('xdg-mime', ['query', 'default', 'x-scheme-handler/tarn'], {
      env,
    });
    expect(stdout.trim()).toBe(`${APP_ID}.desktop`);
  });
});

/** Runs another `tarn` with `args` in the environment of `app`; its exit status and stderr. */
async function startAgain(app: TarnApp, args: string[]): Promise<{ code: number; stderr: string }> {
  const child = spawn(app.binary, args, {
    env: app.environment(),
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString('utf8')));
  const code = await new Promise<number>((done, fail) => {
    const limit = setTimeout(() => {
      child.kill('SIGKILL');
      fail(new Error(`tarn ${args.join(' ')} did not end: ${stderr}`));
    }, 20_000);
    child.once('exit', (status) => {
      clearTimeout(limit);
      done(status ?? -1);
    });
  });
  return { code, stderr };
}

/** Records, in the page, every address handed to it from now on. */
async function recordHandedAddresses(app: TarnApp): Promise<void> {
  await app.execute(`
    window.__handed = [];
    window.addEventListener('tarn:open-address', (event) => window.__handed.push(event.detail));`);
}

const handedAddresses = (app: TarnApp) => app.execute<string[]>('return window.__handed;');

const selectedTab = (app: TarnApp) =>
  app.execute<string | null>(
    `return document.querySelector('[role="tab"][aria-selected="true"]')?.getAttribute('data-tab') ?? null;`,
  );

/** A note in a collection of Ada's on the server. */
async function makeNote(server: Devserver, title: string): Promise<string> {
  const token = await server.mintToken('ada@example.com');
  const collection = await server.api('collections.create', { name: 'Desk' }, token);
  const collectionId = (collection.body as { data: { id: string } }).data.id;
  const note = await server.api(
    'documents.create',
    { title, text: 'Written elsewhere.', collectionId, publish: true },
    token,
  );
  expect(note.status).toBe(200);
  return (note.body as { data: { id: string } }).data.id;
}

describe('links', () => {
  let server: Devserver | null = null;
  let app: TarnApp | null = null;

  afterEach(async (context) => {
    await endTest(context, app, server);
    app = null;
    server = null;
  });

  it('a second start hands its link to the running window and ends', async () => {
    server = await startDevserver();
    app = await startTarn(server, { binary: installed });
    await signIn(app);
    const noteId = await makeNote(server, 'Packing list');
    await recordHandedAddresses(app);
    const before = tarnProcessesInSession();
    expect(before).toHaveLength(1);

    const second = await startAgain(app, [`tarn://note/${noteId}`]);
    expect(second).toEqual({ code: 0, stderr: '' });
    expect(await handedAddresses(app)).toEqual([`tarn://note/${noteId}`]);
    await expect.poll(() => selectedTab(app!)).toBe('notes');
    await expect.poll(() => noteTitle(app!)).toBe('Packing list');
    expect(tarnProcessesInSession()).toEqual(before);

    // A shareable address is handed over in the app's own form; anything else is refused with
    // one line on the standard error of the start that gave it, and the window carries on.
    expect(await startAgain(app, [' https://tarn.app/collection/c-1 '])).toEqual({
      code: 0,
      stderr: '',
    });
    const refused = await startAgain(app, ['tarn://folder/x']);
    expect(refused.code).toBe(0);
    expect(refused.stderr.trim().split('\n')).toEqual([
      '[link] ignored: tarn://folder/x (Tarn opens tarn://note/ID, tarn://collection/ID and their https addresses)',
    ]);
    expect(await handedAddresses(app)).toEqual([`tarn://note/${noteId}`, 'tarn://collection/c-1']);
    expect(tarnProcessesInSession()).toEqual(before);
  });

  it('a first start with a link opens on it once signed in', async () => {
    server = await startDevserver();
    app = await startTarn(server, { binary: installed });
    await signIn(app);
    const noteId = await makeNote(server, 'Reading list');
    // Signed in from the keyring this time, with the link on the command line.
    await app.restart({ args: [`tarn://note/${noteId}`] });
    await expect.poll(() => noteTitle(app!)).toBe('Reading list');
    expect(await selectedTab(app)).toBe('notes');
  });
});

describe('the window', () => {
  let app: TarnApp | null = null;

  afterEach(async (context) => {
    if (app && context.task.result?.state === 'fail') await keepEvidence(app, context.task.name);
    await app?.stop();
    app = null;
  });

  const windowFile = (app: TarnApp) => join(app.stateHome, 'tarn/window');
  const kept = (app: TarnApp) =>
    existsSync(windowFile(app)) ? readFileSync(windowFile(app), 'utf8') : '';

  it('opens where it was, at the size it had', async () => {
    app = await TarnApp.start({ binary: installed });
    await app.driver.manage().window().setRect({ x: 150, y: 90, width: 700, height: 650 });
    await expect.poll(() => kept(app!)).toBe('width=700\nheight=650\nx=150\ny=90\nmaximized=0\n');
    await app.restart();
    expect(await app.driver.manage().window().getRect()).toEqual({
      x: 150,
      y: 90,
      width: 700,
      height: 650,
    });
  });

  it('opens centred when where it was is off every screen', async () => {
    app = await TarnApp.start({ binary: installed });
    await app.stop();
    mkdirSync(dirname(windowFile(app)), { recursive: true });
    writeFileSync(windowFile(app), 'width=600\nheight=560\nx=5000\ny=4000\nmaximized=0\n');
    await app.restart();
    const [screenWidth, screenHeight] = await app.execute<[number, number]>(
      'return [screen.width, screen.height];',
    );
    expect(await app.driver.manage().window().getRect()).toEqual({
      x: Math.floor((screenWidth - 600) / 2),
      y: Math.floor((screenHeight - 560) / 2),
      width: 600,
      height: 560,
    });
  });

  it('quits on the app.quit action, which Ctrl+Q is bound to', async () => {
    app = await TarnApp.start({ binary: installed });
    expect(tarnProcessesInSession()).toHaveLength(1);
    await run('timeout', [
      '10',
      'gdbus',
      'call',
      '--session',
      '--dest',
      APP_ID,
      '--object-path',
      `/${APP_ID.replace(/\./g, '/')}`,
      '--method',
      'org.gtk.Actions.Activate',
      'quit',
      '[]',
      '{}',
    ]);
    await expect.poll(() => tarnProcessesInSession()).toEqual([]);
  });
});

/** The stand-in settings portal built with the host's tests, serving `scheme` on the bus. */
async function startPortal(scheme: 'light' | 'dark'): Promise<ChildProcess> {
  const binary = join(BUILD, 'host/tests/tarn_test_portal');
  const portal = spawn(binary, [scheme], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: portal.stdout! });
  await new Promise<void>((ready, fail) => {
    portal.once('exit', (code) => fail(new Error(`tarn_test_portal exited with ${code}`)));
    lines.on('line', (line) => line === 'ready' && ready());
  });
  return portal;
}

describe('the dark style of the desktop', () => {
  let portal: ChildProcess | null = null;
  let app: TarnApp | null = null;

  afterAll(async () => {
    await app?.stop();
    portal?.stdin?.end();
  });

  it('is followed by the window and its page while the app runs', async () => {
    portal = await startPortal('light');
    const options: TarnOptions = { binary: installed, env: { GTK_THEME: 'Adwaita' } };
    app = await TarnApp.start(options);
    const dark = () =>
      app!.execute<boolean>("return matchMedia('(prefers-color-scheme: dark)').matches;");
    const background = () =>
      app!.execute<string>(
        "return getComputedStyle(document.getElementById('root').firstElementChild).backgroundColor;",
      );
    await element(app, 'button', 'Sign in with Outline');
    expect(await dark()).toBe(false);
    const light = await background();

    portal.stdin!.write('dark\n');
    await expect.poll(dark).toBe(true);
    await expect.poll(background).not.toBe(light);

    portal.stdin!.write('light\n');
    await expect.poll(dark).toBe(false);
    await expect.poll(background).toBe(light);
  });
});
