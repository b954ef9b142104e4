import { test } from '@playwright/test';
import { resolve } from 'node:path';
import { DevserverHost, startDevserver, type Devserver } from './devserverHost';
import { serveDirectory, type StaticServer } from './staticServer';

/** What a test of the whole built interface works with; filled in before each test. */
export interface AppWithDevserver {
  /** Where the built interface is served. */
  bundle: StaticServer;
  devserver: Devserver;
  /** The stand-in for the desktop host, already attached to the page. */
  host: DevserverHost;
}

/**
 * Serves the built interface for the file, and gives each test a fresh devserver that approves
 * `email`'s sign-ins, with the host stand-in attached to the test's page.
 */
export function appWithDevserver(email: string): AppWithDevserver {
  const app = {} as AppWithDevserver;
  test.beforeAll(async () => {
    app.bundle = await serveDirectory(resolve(import.meta.dirname, '../../dist'));
  });
  test.afterAll(async () => {
    await app.bundle.close();
  });
  test.beforeEach(async ({ page }) => {
    app.devserver = await startDevserver(email);
    app.host = new DevserverHost(app.devserver);
    await app.host.attach(page);
  });
  test.afterEach(async () => {
    await app.devserver?.stop();
  });
  return app;
}
