import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  KNOWS_IDENTITY,
  REDIRECT_URI,
  getAccessToken,
  onSessionChange,
  restoreSession,
  sessionEnded,
  signIn,
  signOut,
  type SignInOutcome,
} from './session';
import { noteUnauthorized } from './sessionExpiry';

const host = await vi.hoisted(async () =>
  (await import('./testSupport/fakeHost')).installFakeHost(),
);

const told = vi.fn();
let stopListening: () => void;

beforeEach(() => {
  host.reset();
  told.mockReset();
  stopListening = onSessionChange(told);
});

afterEach(() => {
  stopListening();
});

describe('restoreSession', () => {
  it.each<[string, () => Promise<unknown>, boolean]>([
    ['a stored sign-in', async () => ({ signedIn: true }), true],
    ['no sign-in', async () => ({ signedIn: false }), false],
    ['a failing question', () => Promise.reject('Keyring bloccato'), false],
    ['an answer without the flag', async () => null, false],
  ])('with %s yields %s', async (_, answer, signedIn) => {
    host.status = answer as typeof host.status;
    await expect(restoreSession()).resolves.toBe(signedIn);
    expect(told).not.toHaveBeenCalled();
  });
});

describe('signIn', () => {
  it.each<[string, () => Promise<{ signedIn: boolean }>, SignInOutcome]>([
    ['completed', async () => ({ signedIn: true }), { outcome: 'success' }],
    ['not completed', async () => ({ signedIn: false }), { outcome: 'cancelled' }],
    [
      'out of time',
      () => Promise.reject('Timeout: login non completato.'),
      { outcome: 'cancelled' },
    ],
    ['with a time-out in capitals', () => Promise.reject('TIMEOUT'), { outcome: 'cancelled' }],
    [
      'with a state that does not match',
      () => Promise.reject('State non corrispondente, login annullato.'),
      { outcome: 'cancelled' },
    ],
    [
      'refused by Outline',
      () => Promise.reject('Outline ha rifiutato il login: access_denied'),
      { outcome: 'error', message: 'Outline ha rifiutato il login: access_denied' },
    ],
    [
      'failing with an error object',
      () => Promise.reject(new Error('Porta 53682 non disponibile: Address in use')),
      { outcome: 'error', message: 'Porta 53682 non disponibile: Address in use' },
    ],
  ])('%s', async (_, login, outcome) => {
    host.login = login;
    await expect(signIn()).resolves.toEqual(outcome);
    expect(told.mock.calls).toEqual(outcome.outcome === 'success' ? [[true, false]] : []);
  });
});

describe('signOut', () => {
  it('asks the host and tells the listeners', async () => {
    await signOut();
    expect(host.commands).toEqual(['tarn_auth_logout']);
    expect(host.signedIn).toBe(false);
    expect(told.mock.calls).toEqual([[false, false]]);
  });

  it('signs out even when the host fails', async () => {
    host.logout = () => Promise.reject('Keyring bloccato');
    await expect(signOut()).resolves.toBeUndefined();
    expect(told.mock.calls).toEqual([[false, false]]);
  });
});

describe('sessionEnded', () => {
  it('tells the listeners of a sign-out that came from the session expiring, without the host', () => {
    sessionEnded();
    expect(told.mock.calls).toEqual([[false, true]]);
    expect(host.commands).toEqual([]);
  });
});

describe('noteUnauthorized', () => {
  it.each<[string, () => Promise<unknown>, boolean]>([
    ['the host holds no sign-in any more', async () => ({ signedIn: false }), true],
    ['the host still holds one', async () => ({ signedIn: true }), false],
    ['the host cannot tell', () => Promise.reject('Keyring bloccato'), false],
  ])('ends the session when %s', async (_, answer, ended) => {
    host.status = answer as typeof host.status;
    await Promise.all([noteUnauthorized(), noteUnauthorized()]);
    expect(host.commands).toEqual(['tarn_auth_status']);
    expect(told.mock.calls).toEqual(ended ? [[false, true]] : []);
  });
});

describe('session listeners', () => {
  it('hear nothing once removed', async () => {
    stopListening();
    await signIn();
    expect(told).not.toHaveBeenCalled();
  });
});

describe('constants', () => {
  it('name the loopback redirect and hold no token', async () => {
    expect(REDIRECT_URI).toBe('http://127.0.0.1:53682/oauth');
    expect(KNOWS_IDENTITY).toBe(true);
    await expect(getAccessToken()).resolves.toBeNull();
  });
});
