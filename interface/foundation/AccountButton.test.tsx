import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queueWrite } from '../sync/offlineStore';
import { AccountButton, userInitial } from './AccountButton';
import { AuthContext } from './authState';
import { AuthProvider } from './AuthProvider';
import type { OutlineUser } from './outlineTypes';
import { t } from './text';
import { outboxEntry } from './testSupport/outbox';
import { signedInAuth } from './testSupport/signedInAuth';

const host = await vi.hoisted(async () =>
  (await import('./testSupport/fakeHost')).installFakeHost(),
);

function withUser(user: OutlineUser | null, signOut = vi.fn(async () => undefined)) {
  render(
    <AuthContext.Provider value={signedInAuth({ user, signOut })}>
      <AccountButton />
    </AuthContext.Provider>,
  );
  return signOut;
}

beforeEach(() => {
  host.reset();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('userInitial', () => {
  it.each<[string, Pick<OutlineUser, 'name' | 'email'> | null, string]>([
    ['the name', { name: 'ada Lovelace', email: 'x@example.com' }, 'A'],
    ['the email when the name is empty', { name: '', email: ' bob@example.com' }, 'B'],
    ['a character outside the basic plane whole', { name: '𝒜da' }, '𝒜'],
    ['nothing without texts', { name: '', email: null }, ''],
    ['nothing without a user', null, ''],
  ])('takes %s', (_, user, initial) => {
    expect(userInitial(user)).toBe(initial);
  });
});

describe('AccountButton', () => {
  it("shows the user's initial and names the account", () => {
    withUser({ id: 'u1', name: 'Ada', email: 'ada@example.com' });
    const button = screen.getByRole('button', { name: t('auth.accountLabel', { name: 'Ada' }) });
    expect(button.textContent).toBe('A');
  });

  it('shows a person without a user', () => {
    withUser(null);
    const button = screen.getByRole('button', { name: t('auth.signOutLabel') });
    expect(button.textContent).toBe('');
    expect(button.querySelector('svg')).not.toBeNull();
  });

  it.each<[string, OutlineUser | null, string]>([
    ['the email', { id: 'u1', name: 'Ada', email: 'ada@example.com' }, 'ada@example.com'],
    ['the name without an email', { id: 'u1', name: 'Ada', email: '' }, 'Ada'],
    ['the session without a user', null, t('auth.session')],
  ])('asks before signing out, naming %s', (_, user, named) => {
    const confirm = vi.fn(() => false);
    vi.stubGlobal('confirm', confirm);
    const signOut = withUser(user);
    fireEvent.click(screen.getByRole('button'));
    expect(confirm).toHaveBeenCalledExactlyOnceWith(`${t('auth.signOutTitle')}\n\n${named}`);
    expect(signOut).not.toHaveBeenCalled();
  });

  it('signs out once confirmed, erasing the offline data', async () => {
    vi.stubGlobal('confirm', () => true);
    render(
      <AuthProvider>
        <AccountButton />
      </AuthProvider>,
    );
    await act(async () => undefined);
    await queueWrite(outboxEntry('d1', { text: 'x' }));
    await act(async () =>
      fireEvent.click(
        screen.getByRole('button', { name: t('auth.accountLabel', { name: 'Ada' }) }),
      ),
    );
    await vi.waitFor(() => expect(host.signedIn).toBe(false));
    expect(host.commands).toContain('tarn_auth_logout');
    expect(localStorage.getItem('tarn.offline.outbox.d1')).toBeNull();
  });
});
