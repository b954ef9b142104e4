import { defineConfig } from '@playwright/test';

// Real-browser tests of the built interface, in the system's Chromium (never a downloaded one).
// scripts/test-layers/browser.sh builds the bundle first and names the JUnit report file.
const junitFile = process.env.PLAYWRIGHT_JUNIT_OUTPUT_FILE;

export default defineConfig({
  testDir: './tests/browser',
  outputDir: './test-results',
  timeout: 30_000,
  workers: 2,
  forbidOnly: true,
  reporter: junitFile ? [['list'], ['junit', { outputFile: junitFile }]] : [['list']],
  use: {
    browserName: 'chromium',
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
      ],
    },
  },
});
