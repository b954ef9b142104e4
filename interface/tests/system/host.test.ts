// @vitest-environment node
// The real tarn: start-up lines, the injected configuration, error forwarding, the bridge,
// navigation, persistent storage, and a browser sign-in through the loopback listener.
import { createHash } from 'node:crypto';
import { chmodSync, writeFileSync } from 'node:fs';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { recordingBrowser } from './outlineSession';
import { TarnApp, temporaryDirectory, type TarnOptions } from './tarnApp';

const START_PAGE = 'tarn-app://app/index.html';

let running: TarnApp[] = [];

async function startTarn(options: TarnOptions = {}): Promise<TarnApp> {
  const app = await TarnApp.start(options);
  running.push(app);
  return app;
}

afterEach(async () => {
  await Promise.all(running.map((app) => app.stop()));
  running = [];
});

describe('start-up', () => {
  it('writes the page-load lines for the embedded start page', async () => {
    const app = await startTarn();
    const started = app.lines.indexOf(await app.waitForLine(`[page:Started] ${START_PAGE}`));
    const finished = app.lines.indexOf(await app.waitForLine(`[page:Finished] ${START_PAGE}`));
    expect(started).toBeLessThan(finished);
    expect(app.lines.some((line) => line.startsWith('[config] missing: '))).toBe(false);
  });

  it('injects the resolved configuration before the page runs', async () => {
    const app = await startTarn({
      env: {
        OUTLINE_URL: 'http://127.0.0.1:9/base///',
        OUTLINE_CLIENT_ID: ' secret-client ',
        OUTLINE_DOC_ID: '   ',
        TARN_RICH_API_URL: '//',
      },
    });
    await app.waitForLine(`[page:Finished] ${START_PAGE}`);
    const config = await app.execute<string>('return JSON.stringify(window.__TARN_CONFIG__);');
    expect(config).toBe(
      '{"outlineUrl":"http://127.0.0.1:9/base","richApiUrl":"","todoDocId":"tarn-todo-Xy12Ab34Cd"}',
    );
    expect(config).not.toContain('secret-client');
  });

  it('names missing values and still opens the window', async () => {
    const app = await startTarn({ env: { OUTLINE_URL: '/' } });
    const line = await app.waitForLine(/^\[config\] missing: /);
    expect(line).toMatch(/^\[config\] missing: OUTLINE_URL — .*\.env.*rebuild/);
    await app.waitForLine(`[page:Finished] ${START_PAGE}`);
    expect(await app.execute('return window.__TARN_CONFIG__.outlineUrl;')).toBe('');
  });

  it('serves embedded assets and answers 404 for missing ones', async () => {
    const app = await startTarn();
    await app.waitForLine(`[page:Finished] ${START_PAGE}`);
    const statuses = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      Promise.all(['./index.html', './tarn.js', '/favicon.ico', './missing.js'].map(
        (path) => fetch(path).then((r) => r.status))).then(done);`);
    expect(statuses).toEqual([200, 200, 200, 404]);
  });
});

describe('error forwarding', () => {
  it('brings page errors back as [webview:…] lines', async () => {
    const app = await startTarn();
    await app.waitForLine(`[page:Finished] ${START_PAGE}`);
    const from = app.lines.length;
    await app.execute(`
      setTimeout(() => { throw new Error('boom-42'); }, 0);
      console.error('tarn-console', 2);
      Promise.reject('nope-7');
      const failure = new Error('nope-8');
      failure.stack = '';
      Promise.reject(failure);
      const image = document.createElement('img');
      image.src = 'tarn-app://app/missing-image.png';
      document.body.appendChild(image);`);
    expect(await app.waitForLine(/^\[webview:error\] /, from)).toMatch(
      /^\[webview:error\] Error: boom-42 @ .*:\d+$/,
    );
    await app.waitForLine('[webview:console] tarn-console 2', from);
    await app.waitForLine('[webview:rejection] nope-7', from);
    await app.waitForLine('[webview:rejection] nope-8', from);
    await app.waitForLine('[webview:resource] IMG tarn-app://app/missing-image.png', from);
  });
});

describe('bridge', () => {
  it('rejects forwarding with a plain string when signed out', async () => {
    const app = await startTarn();
    await app.waitForLine(`[page:Finished] ${START_PAGE}`);
    expect(await app.invoke('tarn_api', { path: 'auth.info', body: null })).toEqual({
      ok: false,
      error: 'Non autenticato.',
    });
    expect(await app.invoke('tarn_auth_status')).toEqual({ ok: true, value: { signedIn: false } });
    expect(await app.invoke('tarn_auth_logout')).toEqual({ ok: true, value: null });
  });

  it('answers tarn_log with null and rejects bad calls before running them', async () => {
    const app = await startTarn();
    await app.waitForLine(`[page:Finished] ${START_PAGE}`);
    const from = app.lines.length;
    expect(await app.invoke('tarn_log', { kind: 'error', message: 'x' })).toEqual({
      ok: true,
      value: null,
    });
    await app.waitForLine('[webview:error] x', from);
    const missingBody = await app.invoke('tarn_api', { path: 'auth.info' });
    expect(missingBody.ok).toBe(false);
    expect(missingBody.ok ? '' : missingBody.error).toMatch(/tarn_api.*body/);
    expect(await app.invoke('TARN_LOG', { kind: 'error', message: 'x' })).toEqual({
      ok: false,
      error: 'command TARN_LOG not found',
    });
  });
});

describe('navigation', () => {
  it('opens web and mail links in the system browser and never leaves the app', async () => {
    const browser = recordingBrowser();
    const app = await startTarn({ env: { BROWSER: browser.command } });
    await app.waitForLine(`[page:Finished] ${START_PAGE}`);
    for (const href of ['https://outline.example.org/doc/a?b=1', 'mailto:ada@example.org']) {
      await app.execute(
        `const a = document.createElement('a'); a.href = arguments[0]; document.body.appendChild(a); a.click();`,
        href,
      );
    }
    await app.execute(`window.location.href = 'file:///etc/hostname';`);
    await expect
      .poll(browser.opened, { timeout: 10_000 })
      .toEqual(['https://outline.example.org/doc/a?b=1', 'mailto:ada@example.org']);
    expect(await app.execute('return window.location.href;')).toBe(START_PAGE);
  });
});

describe('storage', () => {
  it('keeps localStorage across a restart', async () => {
    const app = await startTarn();
    await app.waitForLine(`[page:Finished] ${START_PAGE}`);
    await app.execute(`localStorage.setItem('tarn.system-test', 'kept ' + arguments[0]);`, 42);
    await app.restart();
    await app.waitForLine(`[page:Finished] ${START_PAGE}`);
    expect(await app.execute(`return localStorage.getItem('tarn.system-test');`)).toBe('kept 42');
  });
});

/** An Outline stand-in: authorisation with PKCE, token, revocation and one API method. */
async function outlineStandIn() {
  const seen = { challenge: '', revoked: [] as string[], apiAuthorization: '' };
  const read = (request: IncomingMessage) =>
    new Promise<string>((done) => {
      let body = '';
      request.on('data', (chunk) => (body += chunk));
      request.on('end', () => done(body));
    });
  const server: Server = createServer(async (request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    const form = new URLSearchParams(await read(request));
    const json = (status: number, body: unknown) => {
      response.writeHead(status, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify(body));
    };
    if (url.pathname === '/oauth/authorize') {
      seen.challenge = url.searchParams.get('code_challenge') ?? '';
      const back = new URL(url.searchParams.get('redirect_uri') ?? '');
      back.searchParams.set('code', 'code-1');
      back.searchParams.set('state', url.searchParams.get('state') ?? '');
      response.writeHead(302, { Location: back.toString() });
      response.end();
    } else if (url.pathname === '/oauth/token') {
      const verifier = form.get('code_verifier') ?? '';
      const challenge = createHash('sha256').update(verifier).digest('base64url');
      if (form.get('code') !== 'code-1' || challenge !== seen.challenge) {
        json(400, { error: 'invalid_grant' });
      } else {
        json(200, { access_token: 'access-1', refresh_token: 'refresh-1', expires_in: 3600 });
      }
    } else if (url.pathname === '/oauth/revoke') {
      seen.revoked.push(form.get('token') ?? '');
      json(200, {});
    } else if (url.pathname === '/api/auth.info') {
      seen.apiAuthorization = request.headers.authorization ?? '';
      json(200, { data: { user: { name: 'Ada' } } });
    } else {
      json(404, { ok: false, error: 'not_found' });
    }
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return { url: `http://127.0.0.1:${port}`, seen, close: () => server.close() };
}

describe('sign-in', () => {
  it('signs in through the browser, stays signed in across a restart and signs out', async () => {
    const outline = await outlineStandIn();
    // The "browser" follows the authorisation page's redirect to the loopback listener.
    const dir = temporaryDirectory('tarn-signin-');
    const browser = join(dir, 'browser.sh');
    writeFileSync(
      browser,
      '#!/bin/sh\nsleep 0.2\nexec curl -s -L --retry 10 --retry-connrefused --retry-delay 1 -o /dev/null "$1"\n',
    );
    chmodSync(browser, 0o755);
    try {
      const app = await startTarn({
        env: { OUTLINE_URL: outline.url, OUTLINE_CLIENT_ID: 'client-system', BROWSER: browser },
      });
      await app.waitForLine(`[page:Finished] ${START_PAGE}`);
      expect(await app.invoke('tarn_auth_login')).toEqual({ ok: true, value: { signedIn: true } });
      expect(await app.invoke('tarn_api', { path: 'auth.info', body: {} })).toEqual({
        ok: true,
        value: { status: 200, body: { data: { user: { name: 'Ada' } } } },
      });
      expect(outline.seen.apiAuthorization).toBe('Bearer access-1');

      await app.restart();
      await app.waitForLine(`[page:Finished] ${START_PAGE}`);
      expect(await app.invoke('tarn_auth_status')).toEqual({ ok: true, value: { signedIn: true } });
      expect(await app.invoke('tarn_auth_logout')).toEqual({ ok: true, value: null });
      expect(outline.seen.revoked).toEqual(['refresh-1']);
      expect(await app.invoke('tarn_auth_status')).toEqual({
        ok: true,
        value: { signedIn: false },
      });
    } finally {
      outline.close();
    }
  });
});
