import react from '@vitejs/plugin-react';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';

const HARNESS = resolve(import.meta.dirname, 'harness');

export interface BuiltHarness {
  directory: string;
  remove(): Promise<void>;
}

/**
 * Bundles a harness page (shell.html by default) the way the interface itself is bundled, into a
 * temporary folder.
 */
export async function buildHarness(page = 'shell.html'): Promise<BuiltHarness> {
  const directory = await mkdtemp(join(tmpdir(), 'tarn-shell-harness-'));
  await build({
    configFile: false,
    root: HARNESS,
    base: './',
    logLevel: 'warn',
    plugins: [react()],
    build: {
      outDir: directory,
      emptyOutDir: false,
      assetsInlineLimit: 0,
      rollupOptions: { input: join(HARNESS, page) },
    },
  });
  return { directory, remove: () => rm(directory, { recursive: true, force: true }) };
}
