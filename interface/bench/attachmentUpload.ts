// Uploading a 10 MB file through tarn's host against a plain curl upload of the same file, in one
// run, to the same devserver. Each round makes a fresh attachment record (attachments.create) and
// sends the file to the form Outline names: once from tarn's page through the host's tarn_upload
// (which streams the file from the disk), once with curl -F. Measured: the time of each upload,
// and how much the page's web process and the host process grow while the page uploads.
//
// Usage (inside Xvfb and a D-Bus session with an unlocked keyring; see attachmentUpload.sh):
//   TARN_DEVSERVER=… node bench/run.mjs bench/attachmentUpload.ts RUNS TARN
import { benchLine } from './benchLine';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { WebDriver } from 'selenium-webdriver';
import { startDevserver, type Devserver } from '../tests/devserver';
import { choose } from '../tests/system/fileChooser';
import { findProcess, preparePersonalSpace, signIn, tarnEnvironment, withTarn } from './drivenApp';
import { median } from './measure';

const [runs, tarn] = process.argv.slice(3) as [string, string];
const FILE_BYTES = 10 * 1024 * 1024;
const CHOOSER_TITLE = 'Bench file';

interface Created {
  uploadUrl: string;
  form: Record<string, string>;
}

/** A fresh attachment record for the file, with Ada's token. */
async function createRecord(server: Devserver, token: string): Promise<Created> {
  const answer = await server.api(
    'attachments.create',
    { name: 'bench.bin', contentType: 'application/octet-stream', size: FILE_BYTES },
    token,
  );
  if (answer.status !== 200) throw new Error(`attachments.create: ${JSON.stringify(answer.body)}`);
  return (answer.body as { data: Created }).data;
}

/** Resident memory of a process, in bytes. */
function residentBytes(pid: number): number {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8')
    .split('\n')
    .find((text) => text.startsWith('VmRSS:'))!;
  return Number(line.split(/\s+/)[1]) * 1024;
}

/** The tarn process of this bench: the one whose home is this bench's temporary home. */
function tarnProcess(): number {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readFileSync(`/proc/${entry}/comm`, 'utf8').trim() !== 'tarn') continue;
      const environ = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
      if (environ.includes(`HOME=${process.env.HOME}`)) return Number(entry);
    } catch {
      // A process that ended meanwhile, or another user's.
    }
  }
  throw new Error('no tarn process for this bench');
}

/** Chooses `path` in the host's file chooser, as the page asks for it. */
async function chooseFile(session: WebDriver, path: string): Promise<string> {
  await session.executeScript(
    `window.__benchPicked = null;
     window.__TARN__.core.invoke('tarn_pick_file', { kind: 'file', title: arguments[0] })
       .then((picked) => { window.__benchPicked = picked; });`,
    CHOOSER_TITLE,
  );
  await choose(CHOOSER_TITLE, path);
  for (;;) {
    const picked = await session.executeScript<{ uri: string } | null>(
      'return window.__benchPicked;',
    );
    if (picked) return picked.uri;
    await new Promise((resume) => setTimeout(resume, 100));
  }
}

/** One upload from the page through the host: its time in the page, in milliseconds. */
async function pageUpload(session: WebDriver, server: Devserver, file: string, record: Created) {
  return session.executeAsyncScript<{ ms: number; status: number }>(
    `const [file, url, form, done] = arguments;
     const started = performance.now();
     window.__TARN__.core.invoke('tarn_upload', {
       file, url, mode: 'post', form, fileName: 'bench.bin', contentType: 'application/octet-stream',
     }).then((answer) => done({ ms: performance.now() - started, status: answer.status }),
             (failure) => done({ ms: -1, status: String(failure) }));`,
    file,
    `${server.url}${record.uploadUrl}`,
    Object.entries(record.form),
  );
}

/** The same upload with curl: its time in milliseconds. */
function curlUpload(server: Devserver, path: string, record: Created): number {
  const fields = Object.entries(record.form).flatMap(([name, value]) => [
    '--form-string',
    `${name}=${value}`,
  ]);
  const started = performance.now();
  const status = execFileSync('curl', [
    '-sS',
    '-o',
    '/dev/null',
    '-w',
    '%{http_code}',
    ...fields,
    '-F',
    `file=@${path};type=application/octet-stream;filename=bench.bin`,
    `${server.url}${record.uploadUrl}`,
  ]).toString();
  const ms = performance.now() - started;
  if (status !== '200') throw new Error(`curl upload: HTTP ${status}`);
  return ms;
}

export async function main(): Promise<void> {
  const server = await startDevserver({ args: ['--upload-max-size', String(2 * FILE_BYTES)] });
  const path = join(process.env.HOME!, 'bench.bin');
  writeFileSync(path, Buffer.alloc(FILE_BYTES, 0x5a));
  try {
    const token = await signIn(server);
    await preparePersonalSpace(server, token);
    const env = tarnEnvironment(server);
    const host: number[] = [];
    const curl: number[] = [];
    const pageGrowth: number[] = [];
    const hostGrowth: number[] = [];
    await withTarn(tarn, env, async (session) => {
      const file = await chooseFile(session, path);
      const tarnPid = tarnProcess();
      const webPid = findProcess(tarnPid, 'WebKitWebProces');
      if (!webPid) throw new Error('no web process under tarn');
      for (let round = 0; round < Number(runs); round += 1) {
        const pageBefore = residentBytes(webPid);
        const hostBefore = residentBytes(tarnPid);
        const sent = await pageUpload(session, server, file, await createRecord(server, token));
        if (sent.status !== 200) throw new Error(`upload through the host: ${sent.status}`);
        host.push(sent.ms);
        pageGrowth.push(residentBytes(webPid) - pageBefore);
        hostGrowth.push(residentBytes(tarnPid) - hostBefore);
        curl.push(curlUpload(server, path, await createRecord(server, token)));
      }
    });
    const ms = (value: number) => `${value.toFixed(1)} ms`;
    const mb = (value: number) => `${(value / (1024 * 1024)).toFixed(2)} MB`;
    console.log(`runs: ${runs}, ${mb(FILE_BYTES)} file, medians`);
    console.log(`curl -F upload (baseline): ${ms(median(curl))}`);
    console.log(
      `upload from the page through the host: ${ms(median(host))} (${(median(host) / median(curl)).toFixed(2)}x)`,
    );
    benchLine({
      bench: 'uploads',
      what: `${mb(FILE_BYTES)} file uploaded from the page through the host`,
      figure: ms(median(host)),
      baseline: `curl -F ${ms(median(curl))}`,
      ratio: median(host) / median(curl),
      goal: 'at most 1.5',
      met: median(host) / median(curl) <= 1.5,
    });
    benchLine({
      bench: 'uploads',
      what: "page's web process growth per upload",
      figure: mb(median(pageGrowth)),
      baseline: `the file ${mb(FILE_BYTES)}`,
      ratio: median(pageGrowth) / FILE_BYTES,
      goal: 'below 1',
      met: median(pageGrowth) / FILE_BYTES < 1,
    });
    console.log(
      `page's web process growth per upload: ${mb(median(pageGrowth))} (${(median(pageGrowth) / FILE_BYTES).toFixed(3)} of the file), ` +
        `largest ${mb(Math.max(...pageGrowth))}`,
    );
    console.log(
      `host process growth per upload: ${mb(median(hostGrowth))} (${(median(hostGrowth) / FILE_BYTES).toFixed(3)} of the file), ` +
        `largest ${mb(Math.max(...hostGrowth))}`,
    );
  } finally {
    await server.stop();
  }
}
