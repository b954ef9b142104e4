import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pendingWrite, queueWrite } from '../sync/offlineStore';
import { usePersonalSpaceContext } from '../todo/PersonalSpaceProvider';
import { AccountButton } from './AccountButton';
import { AuthenticationGate } from './Gate';
import { OPEN_ADDRESS_EVENT } from './openedAddresses';
import { sessionEnded } from './session';
import type { NotesScreenProps, Screens, TodoScreenProps } from './screens';
import { t } from './text';
import { outboxEntry } from './testSupport/outbox';
import { restorePageVisibility, setPageVisible } from './testSupport/pageVisibility';

const host = await vi.hoisted(async () =>
  (await import('./testSupport/fakeHost')).installFakeHost(),
);

// Screens that show what the shell hands them, and keep a count of their own.
function TodoProbe({ visible }: TodoScreenProps) {
  const space = usePersonalSpaceContext();
  return (
    <section aria-label="todo probe">
      <AccountButton />
      <p>{`todo visible: ${visible}`}</p>
      <p>{`space: ${space.status} ${space.todoDocId ?? ''}`}</p>
    </section>
  );
}

function NotesProbe({ visible, openNoteId, openCollectionId, onOpened }: NotesScreenProps) {
  const [clicks, setClicks] = useState(0);
  return (
    <section aria-label="notes probe">
      <p>{`notes visible: ${visible}`}</p>
      <p>{`link: ${openNoteId ?? '-'} ${openCollectionId ?? '-'}`}</p>
      <button type="button" onClick={() => setClicks(clicks + 1)}>{`clicked ${clicks}`}</button>
      <button type="button" onClick={onOpened}>
        opened
      </button>
    </section>
  );
}

const SCREENS: Screens = { todo: TodoProbe, notes: NotesProbe };

async function mount(screens: Screens = SCREENS) {
  render(<AuthenticationGate screens={screens} />);
  await act(async () => undefined);
}

const tab = (label: string) => screen.getByRole('tab', { name: label });
const layer = (key: string) => document.querySelector(`[role="tabpanel"][data-tab="${key}"]`);
const open = (address: string) =>
  act(() => {
    window.dispatchEvent(new CustomEvent(OPEN_ADDRESS_EVENT, { detail: address }));
  });

async function signInFromScreen() {
  await act(async () =>
    fireEvent.click(screen.getByRole('button', { name: t('auth.signInLabel') })),
  );
  await act(async () => undefined);
}

async function signOutFromAccount() {
  vi.stubGlobal('confirm', () => true);
  await act(async () =>
    fireEvent.click(screen.getByRole('button', { name: t('auth.accountLabel', { name: 'Ada' }) })),
  );
  await vi.waitFor(() =>
    expect(screen.getByRole('button', { name: t('auth.signInLabel') })).toBeTruthy(),
  );
}

beforeEach(() => {
  host.reset();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  restorePageVisibility();
  vi.unstubAllGlobals();
});

describe('the gate', () => {
  it('shows a busy view until the host has answered', async () => {
    let answer = () => undefined as void;
    host.status = () =>
      new Promise((resolve) => {
        answer = () => resolve({ signedIn: false });
      });
    await mount();
    expect(document.querySelector('[data-busy-indicator="large"]')).not.toBeNull();
    await act(async () => answer());
    expect(document.querySelector('[data-busy-indicator="large"]')).toBeNull();
    expect(screen.getByRole('button', { name: t('auth.signInLabel') })).toBeTruthy();
  });

  it('shows the signed-in interface on the to-do tab, inside the personal space', async () => {
    await mount();
    expect(tab(t('tabs.tasks')).getAttribute('aria-selected')).toBe('true');
    expect(tab(t('tabs.notes')).getAttribute('aria-selected')).toBe('false');
    expect(screen.getByText('todo visible: true')).toBeTruthy();
    expect(layer('notes')).toBeNull();
    await vi.waitFor(() => expect(screen.getByText(/^space: ready doc-/)).toBeTruthy());
  });

  it('leaves the layer of a tab without its screen empty', async () => {
    await mount({});
    expect(layer('todo')?.textContent).toBe('');
    fireEvent.click(tab(t('tabs.notes')));
    expect(layer('notes')?.textContent).toBe('');
  });

  it('replays the outbox while someone is signed in, and stops at the sign-out', async () => {
    const document = host.outline.addDocument({ title: 'Note' });
    await queueWrite(outboxEntry(document.id, { text: 'typed offline' }));
    await mount();
    await vi.waitFor(() => expect(host.outline.document(document.id)?.text).toBe('typed offline'));

    await signOutFromAccount();
    host.signedIn = true;
    await queueWrite(outboxEntry(document.id, { text: 'later', queuedAt: 2 }));
    act(() => setPageVisible(false));
    act(() => setPageVisible(true));
    await act(async () => undefined);
    expect(await pendingWrite(document.id)).not.toBeNull();
    expect(host.outline.document(document.id)?.text).toBe('typed offline');
  });
});

describe('the tabs', () => {
  it('keep a screen mounted with its state once shown, displaying only the active one', async () => {
    await mount();
    fireEvent.click(tab(t('tabs.notes')));
    const notes = within(layer('notes') as HTMLElement);
    fireEvent.click(notes.getByRole('button', { name: 'clicked 0' }));
    expect(screen.getByText('notes visible: true')).toBeTruthy();
    expect(screen.getByText('todo visible: false')).toBeTruthy();
    expect(layer('todo')?.getAttribute('aria-hidden')).toBe('true');
    expect(layer('todo')?.hasAttribute('inert')).toBe(true);
    expect((layer('todo') as HTMLElement).style.visibility).toBe('hidden');

    fireEvent.click(tab(t('tabs.tasks')));
    expect(screen.getByText('notes visible: false')).toBeTruthy();
    expect(layer('notes')?.getAttribute('aria-hidden')).toBe('true');
    fireEvent.click(tab(t('tabs.notes')));
    expect(notes.getByRole('button', { name: 'clicked 1' })).toBeTruthy();
    expect(layer('notes')?.getAttribute('aria-hidden')).toBe('false');
  });

  it('start again on the to-do tab after signing out and in', async () => {
    await mount();
    fireEvent.click(tab(t('tabs.notes')));
    // The account button sits in the to-do screen's header.
    fireEvent.click(tab(t('tabs.tasks')));
    expect(layer('notes')).not.toBeNull();
    await signOutFromAccount();
    expect(screen.queryByRole('tablist')).toBeNull();
    await signInFromScreen();
    expect(tab(t('tabs.tasks')).getAttribute('aria-selected')).toBe('true');
    expect(layer('notes')).toBeNull();
  });
});

describe('an expired sign-in', () => {
  const expire = async () => {
    host.signedIn = false;
    await act(async () => sessionEnded());
  };
  const notesClicks = () =>
    within(layer('notes') as HTMLElement).getByRole('button', {
      name: /^clicked/,
    }).textContent;

  it('covers the screens with the sign-in screen and keeps them as they were', async () => {
    await mount();
    fireEvent.click(tab(t('tabs.notes')));
    fireEvent.click(screen.getByRole('button', { name: 'clicked 0' }));
    await expire();

    const cover = screen.getByRole('dialog', { name: t('auth.expired') });
    expect(within(cover).getByRole('alert').textContent).toContain(t('auth.expired'));
    expect(document.activeElement).toBe(
      within(cover).getByRole('button', { name: t('auth.signInLabel') }),
    );
    expect(screen.getByRole('tablist', { hidden: true }).closest('[inert]')).not.toBeNull();

    // The keys of the sign-in screen, and keys aimed at nothing, never reach the screens.
    const screensHeard = vi.fn();
    document.addEventListener('keydown', screensHeard);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    fireEvent.keyDown(document.body, { key: 'n', ctrlKey: true });
    document.removeEventListener('keydown', screensHeard);
    expect(screensHeard).not.toHaveBeenCalled();

    const readsBefore = host.outline.calls.filter((call) => call.method === 'auth.info').length;
    await signInFromScreen();
    expect(screen.queryByRole('dialog')).toBeNull();
    // One reading of the user decides whether the screens stay and loads the identity.
    expect(host.outline.calls.filter((call) => call.method === 'auth.info')).toHaveLength(
      readsBefore + 1,
    );
    expect(screen.getByRole('tablist').closest('[inert]')).toBeNull();
    expect(tab(t('tabs.notes')).getAttribute('aria-selected')).toBe('true');
    expect(notesClicks()).toBe('clicked 1');
  });

  it('starts the screens afresh when the next sign-in brings another user', async () => {
    await mount();
    await vi.waitFor(() => expect(screen.getByText(/^space: ready doc-/)).toBeTruthy());
    fireEvent.click(tab(t('tabs.notes')));
    fireEvent.click(screen.getByRole('button', { name: 'clicked 0' }));
    await expire();
    host.outline.user = { id: 'user-bruno', name: 'Bruno', email: 'bruno@example.com' };
    await signInFromScreen();
    await vi.waitFor(() => expect(tab(t('tabs.tasks')).getAttribute('aria-selected')).toBe('true'));
    expect(layer('notes')).toBeNull();
  });

  it('is never laid over the sign-in screen of a user who signed out', async () => {
    host.signedIn = false;
    await mount();
    await act(async () => sessionEnded());
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: t('auth.signInLabel') })).toBeTruthy();
  });
});

describe('deep links', () => {
  it('open the notes tab with the note named, until the screen has opened it', async () => {
    await mount();
    open('tarn://note/AbC_1-2?x=1');
    expect(tab(t('tabs.notes')).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('link: AbC_1-2 -')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'opened' }));
    expect(screen.getByText('link: - -')).toBeTruthy();
  });

  it('replace a note with a collection and the other way round', async () => {
    await mount();
    open('https://tarn.app/note/n1');
    open(' https://elsewhere.example/collection/c1 ');
    expect(screen.getByText('link: - c1')).toBeTruthy();
    open('tarn://note/n2');
    expect(screen.getByText('link: n2 -')).toBeTruthy();
  });

  it('leave the tabs alone for an address that names nothing', async () => {
    await mount();
    open('https://tarn.app/notes/xyz');
    expect(tab(t('tabs.tasks')).getAttribute('aria-selected')).toBe('true');
    expect(layer('notes')).toBeNull();
  });

  it('bring the notes tab forward again for a new link after the user went back', async () => {
    await mount();
    open('tarn://note/n1');
    fireEvent.click(tab(t('tabs.tasks')));
    open('tarn://collection/c2');
    expect(tab(t('tabs.notes')).getAttribute('aria-selected')).toBe('true');
  });
});
