import { act, cleanup, render } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cacheDocument, cacheIdentity, cachedIdentity, queueWrite } from '../sync/offlineStore';
import { AuthProvider } from './AuthProvider';
import { useAuth, type AuthState } from './authState';
import { IDENTITY_DEADLINE_MS } from './identity';
import { t } from './text';
import { outboxEntry } from './testSupport/outbox';
import { NETWORK_DOWN } from './testSupport/fakeHost';

const host = await vi.hoisted(async () =>
  (await import('./testSupport/fakeHost')).installFakeHost(),
);

const ada = { id: 'user-ada', name: 'Ada', email: 'ada@example.com' };
const cachedAda = { ...ada, name: 'Ada (device copy)' };

// The state the provider last rendered.
const latest: { current: AuthState | null } = { current: null };
const auth = () => latest.current as AuthState;
function Reader() {
  const state = useAuth();
  useLayoutEffect(() => {
    latest.current = state;
  });
  return null;
}

async function mount() {
  render(
    <AuthProvider>
      <Reader />
    </AuthProvider>,
  );
  await act(async () => undefined);
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const settle = () => act(async () => undefined);

let logged: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host.reset();
  host.outline.user = ada;
  localStorage.clear();
  logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('start', () => {
  it('is loading until the host answers, then signed in with the user read and kept', async () => {
    const release = vi.fn();
    host.status = () =>
      new Promise((resolve) => release.mockImplementation(() => resolve({ signedIn: true })));
    await mount();
    expect(auth()).toMatchObject({
      status: 'loading',
      user: null,
      signingIn: false,
      error: null,
      userError: null,
    });
    await act(async () => release());
    await settle();
    expect(auth().status).toBe('signedIn');
    expect(auth().user).toEqual(ada);
    expect(await cachedIdentity()).toEqual(ada);
  });

  it.each<[string, () => Promise<{ signedIn: boolean }>]>([
    ['a host without a sign-in', async () => ({ signedIn: false })],
    ['a failing question', () => Promise.reject('Keyring bloccato')],
  ])('is signed out with %s, and reads no user', async (_, status) => {
    host.status = status;
    await mount();
    expect(auth().status).toBe('signedOut');
    expect(host.outline.calls).toEqual([]);
  });
});

describe('identity load', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('shows the device copy once the server is late, then the fresh answer', async () => {
    await cacheIdentity(cachedAda);
    const release = host.outline.holdNext('auth.info');
    await mount();
    await advance(IDENTITY_DEADLINE_MS - 1);
    expect(auth().user).toBeNull();
    await advance(1);
    expect(auth().user).toEqual(cachedAda);
    await advance(800);
    await act(async () => release());
    expect(auth().user).toEqual(ada);
    expect(await cachedIdentity()).toEqual(ada);
  });

  it('shows nothing before a late answer when the device has no copy', async () => {
    const release = host.outline.holdNext('auth.info');
    await mount();
    await advance(2000);
    expect(auth().user).toBeNull();
    await act(async () => release());
    expect(auth().user).toEqual(ada);
  });

  it("erases the previous user's offline data when someone else signs in", async () => {
    await cacheIdentity({ id: 'user-bob', name: 'Bob' });
    await cacheDocument({ id: 'd1', title: 'Bob', text: 'x', revision: 1, updatedAt: 'now' });
    await queueWrite(outboxEntry('d1', { text: 'y' }));
    localStorage.setItem('tarn.offline.view.collections', '[]');
    localStorage.setItem('tarn.space.v2.user-bob', '{"collectionId":"c","todoDocId":"d"}');
    await mount();
    expect(auth().user).toEqual(ada);
    expect(Object.keys(localStorage).sort()).toEqual([
      'tarn.offline.user',
      'tarn.space.v2.user-bob',
    ]);
    expect(await cachedIdentity()).toEqual(ada);
  });

  it('falls back to the device copy without a word when Outline cannot be reached', async () => {
    await cacheIdentity(cachedAda);
    host.outline.failNext('auth.info', NETWORK_DOWN);
    await mount();
    expect(auth().user).toEqual(cachedAda);
    expect(auth().userError).toBeNull();
    expect(logged).not.toHaveBeenCalled();
  });

  it('reports an unreachable Outline when the device has no copy', async () => {
    host.outline.failNext('auth.info', NETWORK_DOWN);
    await mount();
    expect(auth().user).toBeNull();
    expect(auth().userError).toBe(t('network.lost'));
    expect(logged).toHaveBeenCalledWith('[tarn] identità non caricata:', t('network.lost'));
  });

  it('reports a refusal and keeps a device copy already shown', async () => {
    await cacheIdentity(cachedAda);
    const release = host.outline.holdNext('auth.info');
    host.outline.failNext('auth.info', { status: 500, message: 'Database down' });
    await mount();
    await advance(IDENTITY_DEADLINE_MS);
    await act(async () => release());
    expect(auth().user).toEqual(cachedAda);
    expect(auth().userError).toContain('Database down');
    expect(logged).toHaveBeenCalledWith('[tarn] identità non caricata:', auth().userError);
  });

  it('lets only the latest load publish', async () => {
    const release = host.outline.holdNext('auth.info');
    await mount();
    await act(async () => auth().reloadIdentity());
    expect(auth().user).toEqual(ada);
    host.outline.user = { id: 'user-bob', name: 'Bob' };
    await act(async () => release());
    expect(auth().user).toEqual(ada);
  });

  it('ignores an answer that comes after the sign-out', async () => {
    const release = host.outline.holdNext('auth.info');
    await mount();
    await act(() => auth().signOut());
    expect(auth().status).toBe('signedOut');
    await act(async () => release());
    await advance(IDENTITY_DEADLINE_MS);
    expect(auth().user).toBeNull();
    expect(await cachedIdentity()).toBeNull();
  });

  it('reads the user again on request, clearing the last error', async () => {
    host.outline.failNext('auth.info', { status: 500 });
    await mount();
    expect(auth().userError).not.toBeNull();
    const release = host.outline.holdNext('auth.info');
    act(() => auth().reloadIdentity());
    expect(auth().userError).toBeNull();
    await act(async () => release());
    expect(auth().user).toEqual(ada);
  });
});

describe('signing in and out', () => {
  beforeEach(() => {
    host.signedIn = false;
  });

  it('signs in through the host and then reads the user', async () => {
    await mount();
    let finish = () => undefined as void;
    host.login = () =>
      new Promise((resolve) => {
        finish = () => resolve({ signedIn: true });
      });
    let signingIn!: Promise<void>;
    act(() => {
      signingIn = auth().signIn();
    });
    expect(auth().signingIn).toBe(true);
    await act(async () => finish());
    await act(() => signingIn);
    expect(auth()).toMatchObject({ status: 'signedIn', signingIn: false, error: null, user: ada });
  });

  it('keeps the reason of a failed sign-in until the next attempt', async () => {
    await mount();
    host.login = () => Promise.reject('Outline ha rifiutato il login: access_denied');
    await act(() => auth().signIn());
    expect(auth()).toMatchObject({
      status: 'signedOut',
      signingIn: false,
      error: 'Outline ha rifiutato il login: access_denied',
    });
    host.login = () => Promise.reject('Timeout: login non completato.');
    await act(() => auth().signIn());
    expect(auth()).toMatchObject({ status: 'signedOut', error: null });
  });

  it('signs out by erasing the offline data, then dropping the host sign-in', async () => {
    host.signedIn = true;
    await mount();
    await queueWrite(outboxEntry('d1', { text: 'unsent' }));
    const erasedFirst = vi.fn(() => localStorage.getItem('tarn.offline.outbox.d1'));
    host.logout = async () => {
      erasedFirst();
      return null;
    };
    await act(() => auth().signOut());
    expect(erasedFirst).toHaveReturnedWith(null);
    expect(auth()).toMatchObject({ status: 'signedOut', user: null, userError: null });
    expect(host.signedIn).toBe(false);
  });
});

describe('useAuth', () => {
  it('must be used inside the provider', () => {
    function Orphan() {
      useAuth();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow('useAuth must be used inside <AuthProvider>');
  });
});
