import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { t } from '../foundation/text';
import { outboxEntry } from '../foundation/testSupport/outbox';
import { queueWrite, pendingWrite } from './offlineStore';
import { publishSyncState, refreshSyncState } from './syncState';
import { SyncNotice } from './SyncNotice';

const host = await vi.hoisted(async () =>
  (await import('../foundation/testSupport/fakeHost')).installFakeHost(),
);

beforeEach(() => {
  host.reset();
  localStorage.clear();
  publishSyncState({ pending: 0, stuck: 0 });
});

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('SyncNotice', () => {
  it('shows nothing with nothing waiting and a list from the server', () => {
    const { container } = render(<SyncNotice />);
    expect(container.textContent).toBe('');
  });

  it.each([
    ['one write waiting', { pending: 1, stuck: 0 }, false, t('sync.pendingOne'), true],
    ['several waiting', { pending: 3, stuck: 0 }, false, t('sync.pendingMany', { count: 3 }), true],
    ['stuck writes', { pending: 3, stuck: 2 }, false, t('sync.stuck', { count: 2 }), true],
    ['a list from the device', { pending: 0, stuck: 0 }, true, t('sync.fromCache'), false],
  ])('with %s', (_, state, fromCache, text, offersRetry) => {
    act(() => publishSyncState(state));
    render(<SyncNotice fromCache={fromCache} />);
    expect(screen.getByRole('status').textContent).toContain(text);
    expect(screen.queryByRole('button', { name: t('sync.retryNow') }) !== null).toBe(offersRetry);
  });

  it('follows the published state', () => {
    const { container } = render(<SyncNotice />);
    act(() => publishSyncState({ pending: 2, stuck: 0 }));
    expect(container.textContent).toContain(t('sync.pendingMany', { count: 2 }));
    act(() => publishSyncState({ pending: 0, stuck: 0 }));
    expect(container.textContent).toBe('');
  });

  it('"Retry now" sends even a stuck write, and is disabled while it runs', async () => {
    const document = host.outline.addDocument({ title: 'Note' });
    await queueWrite(outboxEntry(document.id, { attempts: 5 }));
    await act(() => refreshSyncState());
    render(<SyncNotice />);
    expect(screen.getByRole('status').textContent).toContain(t('sync.stuck', { count: 1 }));

    const release = host.outline.holdNext('documents.update');
    const retry = screen.getByRole('button', { name: t('sync.retryNow') }) as HTMLButtonElement;
    fireEvent.click(retry);
    expect(retry.disabled).toBe(true);
    await act(async () => release());
    await vi.waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect(await pendingWrite(document.id)).toBeNull();
    expect(host.outline.document(document.id)?.text).toBe('typed');
  });
});
