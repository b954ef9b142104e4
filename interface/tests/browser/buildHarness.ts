import react from '@vitejs/plugin-react';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { build, type Plugin } from 'vite';

const HARNESS = resolve(import.meta.dirname, 'harness');

/**
 * Serves harness/NAME.html as the one page document, harness/page.html, started by the module
 * NAMEHarness.tsx beside it.
 */
function harnessPage(path: string): Plugin {
  return {
    name: 'tarn-harness-page',
    enforce: 'pre',
    resolveId: (id) => (id === path ? path : undefined),
    load: async (id) => {
      if (id !== path) return undefined;
      const page = await readFile(join(HARNESS, 'page.html'), 'utf8');
      return page.replace('%HARNESS%', `${basename(path, '.html')}Harness.tsx`);
    },
  };
}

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
  const input = join(HARNESS, page);
  await build({
    configFile: false,
    root: HARNESS,
    base: './',
    logLevel: 'warn',
    plugins: [harnessPage(input), react()],
    build: {
      outDir: directory,
      emptyOutDir: false,
      assetsInlineLimit: 0,
      rollupOptions: { input },
    },
  });
  return { directory, remove: () => rm(directory, { recursive: true, force: true }) };
}
