import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthContext, type AuthState } from '../foundation/authState';
import type { OutlineUser } from '../foundation/outlineTypes';
import { signedInAuth } from '../foundation/testSupport/signedInAuth';
import { t } from '../foundation/text';
import { SPACE_KEY_PREFIX } from './personalSpace';
import { PersonalSpaceProvider, usePersonalSpaceContext } from './PersonalSpaceProvider';
import type { PersonalSpaceState } from './usePersonalSpace';

const host = await vi.hoisted(async () =>
  (await import('../foundation/testSupport/fakeHost')).installFakeHost(),
);

const ada: OutlineUser = { id: 'user-ada', name: 'Ada', email: 'ada@example.com' };

// Renders the provider under a given authentication state; `space()` is the latest shared state.
function renderSpace(auth: Partial<AuthState>) {
  let latest: PersonalSpaceState | null = null;
  function Reader() {
    latest = usePersonalSpaceContext();
    return <p>{latest.status}</p>;
  }
  const tree = (state: Partial<AuthState>) => (
    <AuthContext.Provider value={signedInAuth(state)}>
      <PersonalSpaceProvider>
        <Reader />
      </PersonalSpaceProvider>
    </AuthContext.Provider>
  );
  const view = render(tree(auth));
  return {
    space: () => latest as unknown as PersonalSpaceState,
    rerender: (state: Partial<AuthState>) => view.rerender(tree(state)),
  };
}

const ready = () => vi.waitFor(() => expect(screen.getByText('ready')).toBeTruthy());

beforeEach(() => {
  host.reset();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
});

describe('PersonalSpaceProvider', () => {
  it('waits for a user while there is neither a user nor a reason', async () => {
    const { space } = renderSpace({ user: null });
    await act(async () => undefined);
    expect(space()).toMatchObject({
      status: 'loading',
      collectionId: null,
      todoDocId: null,
      error: null,
    });
    expect(host.outline.calls).toEqual([]);
  });

  it('explains why it cannot start when the user could not be read, and retries by reading the user again', () => {
    const reloadIdentity = vi.fn();
    const { space } = renderSpace({ user: null, userError: 'Boom', reloadIdentity });
    expect(space()).toMatchObject({
      status: 'error',
      error: t('space.identity', { reason: 'Boom' }),
    });
    act(() => space().retry());
    expect(reloadIdentity).toHaveBeenCalledTimes(1);
  });

  it('resolves the space of the signed-in user', async () => {
    const { space } = renderSpace({ user: ada });
    expect(space().status).toBe('loading');
    await ready();
    expect(space().collectionId).toBe(host.outline.collections[0]?.id);
    expect(space().todoDocId).toBe(host.outline.documents[0]?.id);
    expect(space().error).toBeNull();
  });

  it('shows a failure and resolves again on retry', async () => {
    host.outline.failNext('collections.list', { status: 500, message: 'Database down' });
    const { space } = renderSpace({ user: ada });
    await vi.waitFor(() => expect(space().status).toBe('error'));
    expect(space().error).toContain('Database down');
    act(() => space().retry());
    expect(space().status).toBe('loading');
    await ready();
  });

  it('answers the second delivery of the user from the record of the first', async () => {
    const { space, rerender } = renderSpace({ user: ada });
    await ready();
    const calls = host.outline.calls.length;
    rerender({ user: { ...ada } });
    await ready();
    expect(host.outline.calls).toHaveLength(calls);
    expect(space().status).toBe('ready');
  });

  it('drops a resolution whose user changed before it finished', async () => {
    localStorage.setItem(
      SPACE_KEY_PREFIX + 'user-bob',
      JSON.stringify({ collectionId: 'col-bob', todoDocId: 'doc-bob' }),
    );
    const release = host.outline.holdNext('collections.list');
    const { space, rerender } = renderSpace({ user: ada });
    rerender({ user: { id: 'user-bob', name: 'Bob' } });
    await ready();
    await act(async () => release());
    await act(async () => undefined);
    expect(space()).toMatchObject({
      status: 'ready',
      collectionId: 'col-bob',
      todoDocId: 'doc-bob',
    });
  });

  it('replaces a to-do document that is gone, once', async () => {
    const { space } = renderSpace({ user: ada });
    await ready();
    const gone = space().todoDocId as string;
    host.outline.documents.forEach((document) => {
      document.deletedAt = '2026-01-02T00:00:00Z';
    });

    act(() => space().todoDocumentGone('some-other-document'));
    expect(space().status).toBe('ready');

    act(() => space().todoDocumentGone(gone));
    expect(space().status).toBe('loading');
    await ready();
    const replacement = space().todoDocId as string;
    expect(replacement).not.toBe(gone);
    expect(host.outline.document(replacement)?.deletedAt).toBeUndefined();
    expect(JSON.parse(localStorage.getItem(SPACE_KEY_PREFIX + ada.id) ?? '{}')).toMatchObject({
      todoDocId: replacement,
    });

    const calls = host.outline.calls.length;
    act(() => space().todoDocumentGone(replacement));
    await act(async () => undefined);
    expect(space()).toMatchObject({ status: 'ready', todoDocId: replacement });
    expect(host.outline.calls).toHaveLength(calls);
  });

  it('is required by usePersonalSpaceContext', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    function Orphan() {
      usePersonalSpaceContext();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow(
      'usePersonalSpaceContext must be used inside <PersonalSpaceProvider>',
    );
    vi.restoreAllMocks();
  });
});
