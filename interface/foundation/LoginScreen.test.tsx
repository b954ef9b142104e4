import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthProvider } from './AuthProvider';
import { LoginScreen } from './LoginScreen';
import { t } from './text';

const host = await vi.hoisted(async () =>
  (await import('./testSupport/fakeHost')).installFakeHost(),
);

async function showLogin() {
  render(
    <AuthProvider>
      <LoginScreen />
    </AuthProvider>,
  );
  await act(async () => undefined);
  return screen.getByRole('button', { name: t('auth.signInLabel') }) as HTMLButtonElement;
}

beforeEach(() => {
  host.reset();
  host.signedIn = false;
  localStorage.clear();
});

afterEach(() => {
  cleanup();
});

describe('LoginScreen', () => {
  it('shows the eyebrow, the name of the app, the subtitle and the sign-in button', async () => {
    const button = await showLogin();
    expect(screen.getByText(t('auth.eyebrow'))).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Tarn' })).toBeTruthy();
    expect(screen.getByText(t('auth.subtitle'))).toBeTruthy();
    expect(button.textContent).toBe(t('auth.signIn'));
    expect(button.disabled).toBe(false);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('is busy and disabled while the host signs in', async () => {
    let finish = () => undefined as void;
    host.login = () =>
      new Promise((resolve) => {
        finish = () => resolve({ signedIn: false });
      });
    const button = await showLogin();
    fireEvent.click(button);
    expect(button.disabled).toBe(true);
    expect(button.getAttribute('aria-busy')).toBe('true');
    expect(button.textContent).toBe('');
    expect(button.style.opacity).toBe('0.7');
    expect(button.querySelector('[data-busy-indicator]')).not.toBeNull();
    await act(async () => finish());
    expect(button.disabled).toBe(false);
    expect(button.textContent).toBe(t('auth.signIn'));
  });

  it('shows a refusal with the redirect address and the hint', async () => {
    host.login = () => Promise.reject('Outline ha rifiutato il login: access_denied');
    const button = await showLogin();
    await act(async () => fireEvent.click(button));
    const block = screen.getByRole('alert');
    expect(block.textContent).toContain('Outline ha rifiutato il login: access_denied');
    expect(block.textContent).toContain('redirect: http://127.0.0.1:53682/oauth');
    expect(block.textContent).toContain(t('auth.redirectHint'));
    expect(button.disabled).toBe(false);
  });

  it('says nothing about a sign-in that ran out of time', async () => {
    host.login = () => Promise.reject('Timeout: login non completato.');
    const button = await showLogin();
    await act(async () => fireEvent.click(button));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(button.disabled).toBe(false);
  });

  it('is drawn lighter while pressed', async () => {
    const button = await showLogin();
    fireEvent.pointerDown(button);
    expect(button.style.opacity).toBe('0.7');
    fireEvent.pointerLeave(button);
    expect(button.style.opacity).toBe('1');
  });
});
