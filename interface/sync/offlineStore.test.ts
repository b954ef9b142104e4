import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  createOfflineStore,
  isStuck,
  MAX_ATTEMPTS,
  type CachedDocument,
  type OutboxEntry,
} from './offlineStore';

const doc: CachedDocument = {
  id: 'd1',
  title: 'Tasks',
  text: '- [ ] milk',
  revision: 4,
  updatedAt: '2025-01-01T00:00:00.000Z',
};

const entry = (
  documentId: string,
  queuedAt: number,
  extra: Partial<OutboxEntry> = {},
): OutboxEntry => ({
  documentId,
  text: `text of ${documentId}`,
  baseRevision: null,
  queuedAt,
  attempts: 0,
  ...extra,
});

// A storage that refuses every operation, as a web view without storage does.
const brokenStorage = {
  get length(): number {
    throw new Error('storage unavailable');
  },
  key: () => {
    throw new Error('storage unavailable');
  },
  getItem: () => {
    throw new Error('storage unavailable');
  },
  setItem: () => {
    throw new DOMException('quota exceeded', 'QuotaExceededError');
  },
  removeItem: () => {
    throw new Error('storage unavailable');
  },
  clear: () => undefined,
} as Storage;

beforeEach(() => {
  localStorage.clear();
});

describe('with storage', () => {
  const store = createOfflineStore(true, () => localStorage);

  it('keeps documents under "tarn.offline.doc." and reads them back', async () => {
    await store.cacheDocument(doc);
    expect(localStorage.getItem('tarn.offline.doc.d1')).toBe(JSON.stringify(doc));
    await expect(store.cachedDocument('d1')).resolves.toEqual(doc);
    await expect(store.cachedDocument('d2')).resolves.toBeNull();
  });

  it.each([
    ['an empty value', ''],
    ['text that is not JSON', '{"id":'],
    ['JSON that is not a record', '42'],
  ])('reads %s as nothing', async (_, value) => {
    localStorage.setItem('tarn.offline.doc.d1', value);
    localStorage.setItem('tarn.offline.outbox.d1', value);
    localStorage.setItem('tarn.offline.user', value);
    await expect(store.cachedDocument('d1')).resolves.toBeNull();
    await expect(store.pendingWrite('d1')).resolves.toBeNull();
    await expect(store.cachedIdentity()).resolves.toBeNull();
    await expect(store.allPendingWrites()).resolves.toEqual([]);
  });

  it('keeps one outbox entry per document, the latest', async () => {
    await store.queueWrite(entry('d1', 1, { attempts: 5, lastError: 'HTTP 500' }));
    expect(isStuck((await store.pendingWrite('d1'))!)).toBe(true);
    await store.queueWrite(entry('d1', 2, { text: 'newer' }));
    const stored = await store.pendingWrite('d1');
    expect(stored).toEqual(entry('d1', 2, { text: 'newer' }));
    expect(isStuck(stored!)).toBe(false);
    expect(
      Object.keys(localStorage).filter((key) => key.startsWith('tarn.offline.outbox.')),
    ).toEqual(['tarn.offline.outbox.d1']);
  });

  it('keeps an entry whose text is empty', async () => {
    await store.queueWrite(entry('d1', 1, { text: '' }));
    await expect(store.allPendingWrites()).resolves.toEqual([entry('d1', 1, { text: '' })]);
  });

  it('removes an entry with clearWrite', async () => {
    await store.queueWrite(entry('d1', 1));
    await store.clearWrite('d1');
    await expect(store.pendingWrite('d1')).resolves.toBeNull();
    await store.clearWrite('never-queued');
  });

  it('lists the outbox oldest first, same-time entries in the storage key order', async () => {
    await store.queueWrite(entry('late', 30));
    await store.queueWrite(entry('b', 10));
    await store.queueWrite(entry('a', 10));
    await store.queueWrite(entry('early', 5));
    await store.cacheDocument({ ...doc, id: 'not-an-entry' });
    localStorage.setItem('tarn.offline.outbox.corrupt', 'not json');
    const keyOrder = Object.keys(localStorage)
      .filter((key) => key === 'tarn.offline.outbox.a' || key === 'tarn.offline.outbox.b')
      .map((key) => key.slice('tarn.offline.outbox.'.length));
    const listed = (await store.allPendingWrites()).map((e) => e.documentId);
    expect(listed).toEqual(['early', ...keyOrder, 'late']);
    expect(localStorage.getItem('tarn.offline.outbox.corrupt')).toBe('not json');
  });

  it('keeps views and the user', async () => {
    const view = {
      kind: 'flat' as const,
      items: [{ document: { ...doc, collectionId: 'c1' }, context: 'x' }],
    };
    await store.cacheView('list.all', view);
    await store.cacheView('collections', [
      { id: 'c1', name: 'Tarn', canManage: true, canDelete: true },
    ]);
    await store.cacheIdentity({ id: 'u1', name: 'Ada' });
    expect(localStorage.getItem('tarn.offline.view.list.all')).toBe(JSON.stringify(view));
    await expect(store.cachedView('list.all')).resolves.toEqual(view);
    await expect(store.cachedView('collections')).resolves.toHaveLength(1);
    await expect(store.cachedView('list.shared')).resolves.toBeNull();
    await expect(store.cachedIdentity()).resolves.toEqual({ id: 'u1', name: 'Ada' });
  });

  it('forgets every record of its own and spares the rest', async () => {
    await store.cacheDocument(doc);
    await store.queueWrite(entry('d1', 1));
    await store.cacheView('list.collection.c1', { kind: 'tree', nodes: [] });
    await store.cacheIdentity({ id: 'u1', name: 'Ada' });
    localStorage.setItem('tarn.space.v2.u1', '{"collectionId":"c1","todoDocumentId":"d1"}');
    localStorage.setItem('tarn.collapsed-sections', '[]');
    localStorage.setItem('tarn.offline.userx', 'other');
    await store.forgetOffline();
    expect(Object.keys(localStorage).sort()).toEqual([
      'tarn.collapsed-sections',
      'tarn.offline.userx',
      'tarn.space.v2.u1',
    ]);
  });

  it('forgets nothing quietly when there is nothing to forget', async () => {
    await expect(store.forgetOffline()).resolves.toBeUndefined();
  });
});

describe('when storage fails', () => {
  const store = createOfflineStore(true, () => brokenStorage);

  it('passes the failure of queueWrite on', async () => {
    await expect(store.queueWrite(entry('d1', 1))).rejects.toThrow('quota exceeded');
  });

  it('loses other writes silently and reads nothing', async () => {
    await expect(store.cacheDocument(doc)).resolves.toBeUndefined();
    await expect(store.cacheView('list.all', { kind: 'tree', nodes: [] })).resolves.toBeUndefined();
    await expect(store.cacheIdentity({ id: 'u1', name: 'Ada' })).resolves.toBeUndefined();
    await expect(store.cachedDocument('d1')).resolves.toBeNull();
    await expect(store.allPendingWrites()).resolves.toEqual([]);
    await expect(store.clearWrite('d1')).resolves.toBeUndefined();
    await expect(store.forgetOffline()).resolves.toBeUndefined();
  });

  it('treats a storage that cannot even be reached like a failing one', async () => {
    const unreachable = createOfflineStore(true, () => {
      throw new DOMException('denied', 'SecurityError');
    });
    await expect(unreachable.cachedDocument('d1')).resolves.toBeNull();
    await expect(unreachable.allPendingWrites()).resolves.toEqual([]);
    await expect(unreachable.queueWrite(entry('d1', 1))).rejects.toThrow('denied');
  });
});

describe('without offline support', () => {
  const store = createOfflineStore(false, () => localStorage);

  it('keeps nothing', async () => {
    await store.cacheDocument(doc);
    await store.queueWrite(entry('d1', 1));
    await store.cacheIdentity({ id: 'u1', name: 'Ada' });
    await expect(store.cachedDocument('d1')).resolves.toBeNull();
    await expect(store.pendingWrite('d1')).resolves.toBeNull();
    await expect(store.allPendingWrites()).resolves.toEqual([]);
    await expect(store.cachedIdentity()).resolves.toBeNull();
    expect(localStorage.length).toBe(0);
  });

  it('leaves records it did not write alone', async () => {
    localStorage.setItem('tarn.offline.doc.d1', JSON.stringify(doc));
    await store.forgetOffline();
    await store.clearWrite('d1');
    expect(localStorage.length).toBe(1);
  });
});

describe('isStuck', () => {
  it.each([
    [0, false],
    [MAX_ATTEMPTS - 1, false],
    [MAX_ATTEMPTS, true],
    [MAX_ATTEMPTS + 3, true],
  ])('%d attempts: stuck %s', (attempts, expected) => {
    expect(MAX_ATTEMPTS).toBe(5);
    expect(isStuck({ attempts })).toBe(expected);
  });
});

describe('the page-wide store', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  it('works over localStorage inside the host', async () => {
    vi.resetModules();
    vi.stubGlobal('__TARN__', { core: { invoke: async () => null } });
    const offline = await import('./offlineStore');
    expect(offline.OFFLINE_SUPPORTED).toBe(true);
    await offline.queueWrite(entry('d1', 1));
    expect(localStorage.getItem('tarn.offline.outbox.d1')).not.toBeNull();
    await offline.forgetOffline();
    expect(localStorage.getItem('tarn.offline.outbox.d1')).toBeNull();
  });

  it('is switched off outside the host', async () => {
    vi.resetModules();
    const offline = await import('./offlineStore');
    expect(offline.OFFLINE_SUPPORTED).toBe(false);
    await offline.cacheDocument(doc);
    await expect(offline.cachedDocument('d1')).resolves.toBeNull();
  });
});
