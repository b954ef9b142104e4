import { readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

// The formats' property tests once more, at high run counts, each property bounded in time: the
// long property run of scripts/test-layers/properties.sh, beside the quick one of the interface
// layer. The tests are the same files; only fast-check is swapped for tests/properties/fastCheckManyRuns.ts.

const here = import.meta.dirname;
const MANY_RUNS = resolve(here, 'tests/properties/fastCheckManyRuns.ts');
const FORMATS = ['todo', 'notes/format'];

/** The test files of the formats that use fast-check. */
function propertyTests(): string[] {
  return FORMATS.flatMap((dir) =>
    readdirSync(resolve(here, dir), { recursive: true, encoding: 'utf8' })
      .filter((file) => /\.test\.ts$/.test(file))
      .map((file) => join(dir, file))
      .filter((file) => readFileSync(resolve(here, file), 'utf8').includes("from 'fast-check'")),
  );
}

function fastCheckManyRuns(): Plugin {
  return {
    name: 'tarn-fast-check-many-runs',
    enforce: 'pre',
    resolveId(source, importer) {
      return source === 'fast-check' && importer !== MANY_RUNS ? MANY_RUNS : null;
    },
  };
}

export default defineConfig({
  plugins: [fastCheckManyRuns()],
  test: {
    root: here,
    include: propertyTests(),
    environment: 'node',
    testTimeout: 300_000,
  },
});
