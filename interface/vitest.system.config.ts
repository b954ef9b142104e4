import { defineConfig } from 'vitest/config';

// Full-system tests: the real tarn driven through WebKitWebDriver, one file and one test at a
// time. Run by scripts/test-layers/system.sh, which provides the display, the D-Bus session and
// the Secret Service.
export default defineConfig({
  test: {
    root: import.meta.dirname,
    include: ['tests/system/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 60_000,
    // The app under test answers in its own time: polled expectations wait up to 15 s.
    expect: { poll: { timeout: 15_000, interval: 100 } },
    fileParallelism: false,
    sequence: { concurrent: false },
  },
});
