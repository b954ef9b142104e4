// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { translate } from './text';
import { LANGUAGE } from './language';

type BridgeModule = typeof import('./bridge');

async function loadBridge(invoke?: (name: string, args: unknown) => Promise<unknown>) {
  vi.resetModules();
  if (invoke) vi.stubGlobal('__TARN__', { core: { invoke } });
  return (await import('./bridge')) as BridgeModule;
}

const wrappers: [string, (bridge: BridgeModule) => Promise<unknown>, string, unknown][] = [
  ['desktopAuthStatus', (b) => b.desktopAuthStatus(), 'tarn_auth_status', {}],
  ['desktopSignIn', (b) => b.desktopSignIn(), 'tarn_auth_login', {}],
  ['desktopSignOut', (b) => b.desktopSignOut(), 'tarn_auth_logout', {}],
  [
    'desktopApi',
    (b) => b.desktopApi('documents.info', { id: 'd1' }),
    'tarn_api',
    { path: 'documents.info', body: { id: 'd1' } },
  ],
  [
    'desktopBackend',
    (b) => b.desktopBackend('live/ticket', 'POST', null),
    'tarn_backend',
    { path: 'live/ticket', method: 'POST', body: null },
  ],
];

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('without the host', () => {
  it('is not the desktop', async () => {
    expect((await loadBridge()).IS_DESKTOP).toBe(false);
  });

  it.each(wrappers)('%s fails with the missing-bridge text', async (_, send) => {
    const bridge = await loadBridge();
    await expect(send(bridge)).rejects.toThrow(translate(LANGUAGE, 'desktop.noBridge'));
  });

  it('ignores a bridge global without an invoke function', async () => {
    vi.resetModules();
    vi.stubGlobal('__TARN__', { core: {} });
    expect((await import('./bridge')).IS_DESKTOP).toBe(false);
  });
});

describe('inside the host', () => {
  it.each(wrappers)(
    '%s sends %s and hands back the answer unchanged',
    async (_, send, name, args) => {
      const answer = { status: 200, body: { data: 1 } };
      const invoke = vi.fn(async () => answer);
      const bridge = await loadBridge(invoke);
      expect(bridge.IS_DESKTOP).toBe(true);
      await expect(send(bridge)).resolves.toBe(answer);
      expect(invoke).toHaveBeenCalledExactlyOnceWith(name, args);
    },
  );

  it('passes the host rejection on unchanged', async () => {
    const bridge = await loadBridge(() => Promise.reject('Non autenticato.'));
    await expect(bridge.desktopApi('auth.info', {})).rejects.toBe('Non autenticato.');
  });

  it('keeps the bridge it found at load', async () => {
    const invoke = vi.fn(async () => ({ signedIn: true }));
    const bridge = await loadBridge(invoke);
    vi.stubGlobal('__TARN__', undefined);
    await expect(bridge.desktopAuthStatus()).resolves.toEqual({ signedIn: true });
  });
});
