import { beforeEach, describe, expect, it, vi } from 'vitest';
import { askEarly } from './earlyAnswers';
import { loadIdentity } from './identity';
import type { OutlineUser } from './outlineTypes';
import { restoreSession } from './session';

const host = await vi.hoisted(async () =>
  (await import('./testSupport/fakeHost')).installFakeHost(),
);

const ada = { id: 'user-ada', name: 'Ada', email: 'ada@example.com' };
const grace = { id: 'user-grace', name: 'Grace', email: 'grace@example.com' };

/** Runs one identity load to its end and gives what it published or the failure it reported. */
async function identity(): Promise<{ published: (OutlineUser | null)[]; failed: string[] }> {
  const published: (OutlineUser | null)[] = [];
  const failed: string[] = [];
  await loadIdentity({
    isLatest: () => true,
    publish: (user) => published.push(user),
    fail: (message) => failed.push(message),
  });
  return { published, failed };
}

beforeEach(() => {
  host.reset();
  host.outline.user = ada;
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('the questions asked before the interface mounts', () => {
  it('answer the first restore and the identity load that follows it, one host call each', async () => {
    askEarly();
    expect(host.commands).toEqual(['tarn_auth_status', 'tarn_api']);
    await expect(restoreSession()).resolves.toBe(true);
    expect((await identity()).published).toEqual([ada]);
    expect(host.commands).toEqual(['tarn_auth_status', 'tarn_api']);
  });

  it('are each taken once: a later restore and a later load ask the host again', async () => {
    askEarly();
    await restoreSession();
    await identity();
    host.outline.user = grace;
    await expect(restoreSession()).resolves.toBe(true);
    expect((await identity()).published).toEqual([grace]);
    expect(host.commands).toEqual(['tarn_auth_status', 'tarn_api', 'tarn_auth_status', 'tarn_api']);
  });

  it.each<[string, () => void]>([
    ['no sign-in', () => (host.signedIn = false)],
    ['a failing sign-in question', () => (host.status = () => Promise.reject('Keyring bloccato'))],
  ])('with %s, leave no stale user for the sign-in that comes later', async (_, start) => {
    start();
    askEarly();
    await expect(restoreSession()).resolves.toBe(false);
    // The user signs in as someone else; the early question failed for want of a sign-in.
    host.signedIn = true;
    host.outline.user = grace;
    const { published, failed } = await identity();
    expect(published).toEqual([grace]);
    expect(failed).toEqual([]);
  });

  it('leave no unhandled failure behind when nobody takes them', async () => {
    host.signedIn = false;
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    try {
      askEarly();
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off('unhandledRejection', unhandled);
      await restoreSession();
    }
  });
});
