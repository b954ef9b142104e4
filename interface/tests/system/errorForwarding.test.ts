// @vitest-environment node
// The error-forwarding script the host injects (host/src/error_forwarding.js), run against a
// jsdom window with fake timers: queue order, the 50 ms flush, the 40-tick limit and the reports.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { JSDOM } from 'jsdom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const source = readFileSync(
  resolve(import.meta.dirname, '../../../host/src/error_forwarding.js'),
  'utf8',
);

type Sent = { kind: string; message: string };

interface Page {
  window: Window & typeof globalThis & { __TARN__?: unknown };
  sent: Sent[];
  pageConsoleError: ReturnType<typeof vi.fn>;
  consoleError: (...args: unknown[]) => void;
  installBridge: () => void;
  globalsBefore: string[];
}

function loadPage(withRootChild = true): Page {
  const dom = new JSDOM(`<!doctype html><div id="root">${withRootChild ? '<p>x</p>' : ''}</div>`);
  const window = dom.window as unknown as Page['window'];
  const globalsBefore = Object.keys(window);
  const sent: Sent[] = [];
  const pageConsoleError = vi.fn();
  const pageConsole = { error: pageConsoleError } as unknown as Console;
  // The script sees this window, its document and console, and the test's fake timers.
  new Function(
    'window',
    'document',
    'console',
    'setInterval',
    'clearInterval',
    'setTimeout',
    source,
  )(window, window.document, pageConsole, setInterval, clearInterval, setTimeout);
  return {
    window,
    sent,
    globalsBefore,
    pageConsoleError,
    consoleError: (...args) => pageConsole.error(...args),
    installBridge: () => {
      window.__TARN__ = {
        core: {
          invoke: (name: string, args: Sent) => {
            expect(name).toBe('tarn_log');
            sent.push(args);
            return Promise.resolve(null);
          },
        },
      };
    },
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('error forwarding', () => {
  it('delivers messages queued before the bridge exists in order at the next tick', () => {
    const page = loadPage();
    page.consoleError('a', 2);
    page.window.dispatchEvent(new page.window.ErrorEvent('error', { message: 'm' }));
    expect(page.sent).toEqual([]);
    page.installBridge();
    vi.advanceTimersByTime(50);
    expect(page.sent).toEqual([
      { kind: 'console', message: 'a 2' },
      { kind: 'error', message: 'm @ ?:0' },
    ]);
  });

  it('still calls the page console with the same arguments', () => {
    const page = loadPage();
    page.installBridge();
    page.consoleError('a', 2);
    expect(page.pageConsoleError).toHaveBeenCalledWith('a', 2);
    expect(page.sent).toEqual([{ kind: 'console', message: 'a 2' }]);
  });

  it('stops retrying after 41 ticks without a bridge; later sends flush the queue', () => {
    const page = loadPage();
    page.consoleError('early');
    vi.advanceTimersByTime(41 * 50);
    page.installBridge();
    vi.advanceTimersByTime(10 * 50);
    expect(page.sent).toEqual([]);
    page.consoleError('late');
    expect(page.sent.map((m) => m.message)).toEqual(['early', 'late']);
  });

  it('keeps retrying through the 40th tick', () => {
    const page = loadPage();
    page.consoleError('early');
    vi.advanceTimersByTime(40 * 50);
    page.installBridge();
    vi.advanceTimersByTime(50);
    expect(page.sent.map((m) => m.message)).toEqual(['early']);
  });

  it('reports script errors, failed resources and unhandled rejections', () => {
    const page = loadPage();
    page.installBridge();
    const { window } = page;
    window.dispatchEvent(
      new window.ErrorEvent('error', { message: 'Boom', filename: 'tarn.js', lineno: 7 }),
    );
    const image = window.document.createElement('img');
    image.src = 'tarn-app://app/missing.png';
    window.document.body.appendChild(image);
    image.dispatchEvent(new window.Event('error'));
    const link = window.document.createElement('link');
    link.href = 'tarn-app://app/missing.css';
    window.document.body.appendChild(link);
    link.dispatchEvent(new window.Event('error'));
    for (const reason of [{ stack: 'S', message: 'M' }, { message: 'M' }, 'plain']) {
      window.dispatchEvent(Object.assign(new window.Event('unhandledrejection'), { reason }));
    }
    expect(page.sent).toEqual([
      { kind: 'error', message: 'Boom @ tarn.js:7' },
      { kind: 'resource', message: 'IMG tarn-app://app/missing.png' },
      { kind: 'resource', message: 'LINK tarn-app://app/missing.css' },
      { kind: 'rejection', message: 'S' },
      { kind: 'rejection', message: 'M' },
      { kind: 'rejection', message: 'plain' },
    ]);
  });

  it('reports an empty root five seconds after load, once per load', () => {
    const empty = loadPage(false);
    empty.installBridge();
    empty.window.dispatchEvent(new empty.window.Event('load'));
    vi.advanceTimersByTime(4999);
    expect(empty.sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(empty.sent).toEqual([
      { kind: 'vuota', message: 'la pagina ha caricato ma non ha renderizzato nulla' },
    ]);

    const rendered = loadPage(true);
    rendered.installBridge();
    rendered.window.dispatchEvent(new rendered.window.Event('load'));
    vi.advanceTimersByTime(6000);
    expect(rendered.sent).toEqual([]);
  });

  it('leaves no global names behind', () => {
    const page = loadPage();
    expect(Object.keys(page.window)).toEqual(page.globalsBefore);
  });
});
