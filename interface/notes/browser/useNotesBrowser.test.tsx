import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NETWORK_DOWN } from '../../foundation/testSupport/fakeHost';
import { announceNudge } from '../../sync/liveChannel';
import { cacheView, cachedView } from '../../sync/offlineStore';
import type { NotesFilter } from './browserTypes';
import { QUERY_DEBOUNCE_MS, STORED_COPY_DELAY_MS } from './notesBrowserController';
import { useNotesBrowser, type NotesBrowserOptions } from './useNotesBrowser';

const host = await vi.hoisted(async () =>
  (await import('../../foundation/testSupport/fakeHost')).installFakeHost(),
);

const POLL_MS = 30_000;
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const settle = () => advance(0);

function mount(options: NotesBrowserOptions = {}) {
  const view = renderHook((props: NotesBrowserOptions) => useNotesBrowser(props), {
    initialProps: options,
  });
  const current = () => view.result.current;
  const titles = () => current().items.map((item) => item.document.title);
  return { ...view, current, titles };
}

async function mounted(options: NotesBrowserOptions = {}) {
  const screen = mount(options);
  await settle();
  return screen;
}

const calls = (method: string) => host.outline.calls.filter((call) => call.method === method);
const filterTo = async (state: { setFilter: (f: NotesFilter) => void }, filter: NotesFilter) => {
  act(() => state.setFilter(filter));
  await settle();
};
const type = async (state: { setQuery: (q: string) => void }, query: string) => {
  act(() => state.setQuery(query));
  await advance(QUERY_DEBOUNCE_MS);
};

/** `count` documents in `collectionId`, the first one the most recently changed. */
function documents(count: number, collectionId: string, prefix = 'note') {
  for (let index = count; index >= 1; index--) {
    host.outline.addDocument({ title: `${prefix} ${index}`, collectionId });
  }
}

beforeEach(() => {
  vi.useFakeTimers();
  host.reset();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

describe('collections and the shared filter', () => {
  it('paints the stored collections first, then the server list, which it stores', async () => {
    host.outline.addCollection({ id: 'c1', name: 'Work' });
    await cacheView('collections', [{ id: 'old', name: 'Old', canManage: true, canDelete: true }]);
    const release = host.outline.holdNext('collections.list');
    const { current } = await mounted();
    expect(current().collections.map((c) => c.name)).toEqual(['Old']);
    release();
    await settle();
    expect(current().collections.map((c) => c.name)).toEqual(['Work']);
    expect(await cachedView('collections')).toEqual([
      { id: 'c1', name: 'Work', permission: null, canManage: true, canDelete: true },
    ]);
  });

  it('reads a shared filter as all while nothing is shared, and the shared list once it is', async () => {
    host.outline.addCollection({ id: 'c1', name: 'Work' });
    documents(2, 'c1');
    const { current, titles } = await mounted();
    expect(current().hasShared).toBe(false);
    await filterTo(current(), { kind: 'shared' });
    expect(current().filter).toEqual({ kind: 'all' });
    expect(titles()).toEqual(['note 1', 'note 2']);

    host.outline.addDocument({ title: 'From Bruno', collectionId: 'other', sharedWithMe: true });
    await act(() => current().refresh());
    expect(current().hasShared).toBe(true);
    // The shared check runs again with each refresh.
    expect(calls('userMemberships.list').filter((call) => call.body.limit === 1)).toHaveLength(2);
    // The filter chosen before now takes effect.
    expect(current().filter).toEqual({ kind: 'shared' });
    await settle();
    expect(titles()).toEqual(['From Bruno']);
  });

  it('searches the shared list on the device, paging through all of it', async () => {
    for (let index = 60; index >= 1; index--) {
      host.outline.addDocument({
        title: index % 20 === 0 ? `Match ${index}` : `other ${index}`,
        collectionId: 'x',
        sharedWithMe: true,
      });
    }
    const { current, titles } = await mounted();
    await filterTo(current(), { kind: 'shared' });
    expect(titles()).toHaveLength(25);
    await type(current(), '  MATCH ');
    await settle();
    expect(titles()).toEqual(['Match 60', 'Match 40', 'Match 20']);
    expect(calls('documents.search')).toHaveLength(0);
    expect(calls('userMemberships.list').map((call) => call.body.offset)).toContain(50);
    expect(current().hasMore).toBe(false);
  });
});

describe('loading a list', () => {
  it('lists every document newest first, a page at a time, and keeps the first page', async () => {
    documents(30, 'c1');
    const { current, titles } = await mounted();
    expect(current()).toMatchObject({ status: 'ready', fromCache: false, hasMore: true });
    expect(titles()).toHaveLength(25);
    expect(titles()[0]).toBe('note 1');
    const stored = await cachedView('list.all');
    expect(stored).toMatchObject({ kind: 'flat' });
    expect((stored as { items: unknown[] }).items).toHaveLength(25);

    await act(() => current().loadMore());
    expect(calls('documents.list').at(-1)!.body).toMatchObject({ offset: 25 });
    expect(titles()).toHaveLength(30);
    expect(current().hasMore).toBe(false);
  });

  it('stops paging when a page fails', async () => {
    documents(26, 'c1');
    const { current, titles } = await mounted();
    host.outline.failNext('documents.list', { status: 500 });
    await act(() => current().loadMore());
    expect(current()).toMatchObject({ hasMore: false, loadingMore: false, status: 'ready' });
    expect(titles()).toHaveLength(25);
  });

  it('shows the stored copy after a moment without an answer, and the notice only once it failed', async () => {
    await cacheView('list.all', {
      kind: 'flat',
      items: [{ document: { id: 'd', title: 'Stored note' } }],
    });
    const release = host.outline.holdNext('documents.list');
    host.outline.failNext('documents.list', NETWORK_DOWN);
    const { current, titles } = await mounted();
    await advance(STORED_COPY_DELAY_MS - 1);
    expect(current().status).toBe('loading');
    await advance(1);
    expect(current()).toMatchObject({ status: 'ready', fromCache: false });
    expect(titles()).toEqual(['Stored note']);
    release();
    await settle();
    expect(current()).toMatchObject({ status: 'ready', fromCache: true });
    expect(titles()).toEqual(['Stored note']);
  });

  it('shows the stored copy with the notice at once when the server cannot be reached', async () => {
    await cacheView('list.all', {
      kind: 'flat',
      items: [{ document: { id: 'd', title: 'Kept' } }],
    });
    host.outline.failNext('documents.list', NETWORK_DOWN);
    const { current, titles } = await mounted();
    expect(current()).toMatchObject({ status: 'ready', fromCache: true });
    expect(titles()).toEqual(['Kept']);
  });

  it('leaves out stored rows it cannot read', async () => {
    localStorage.setItem(
      'tarn.offline.view.list.all',
      JSON.stringify({
        kind: 'flat',
        items: [null, { document: null }, { document: { id: 'd', title: 7 } }, { nothing: 1 }],
      }),
    );
    host.outline.failNext('documents.list', NETWORK_DOWN);
    const { current } = await mounted();
    expect(current().items.map((item) => item.document)).toEqual([
      { id: 'd', title: '', icon: null, collectionId: null },
    ]);
  });

  it.each([
    ['a refusal, with a stored copy', { status: 500, message: 'boom' }, true],
    ['no connection, without a stored copy', NETWORK_DOWN, false],
  ])('shows the error for %s', async (_name, fault, stored) => {
    if (stored) await cacheView('list.all', { kind: 'flat', items: [] });
    host.outline.failNext('documents.list', fault);
    const { current } = await mounted();
    expect(current().status).toBe('error');
    expect(current().error).toMatch(stored ? /HTTP 500\): boom/ : /Failed to connect|connection/i);
  });

  it('drops the answer of a load that a newer one replaced', async () => {
    host.outline.addCollection({ id: 'c1', name: 'Work' });
    documents(1, 'c1', 'everywhere');
    const release = host.outline.holdNext('documents.list');
    const { current, titles } = await mounted();
    await filterTo(current(), { kind: 'collection', id: 'c1' });
    expect(titles()).toEqual(['everywhere 1']);
    release();
    await settle();
    expect(current().items[0]).toMatchObject({ depth: 0 });
  });
});

describe('a collection', () => {
  function seedTree() {
    host.outline.addCollection({ id: 'c1', name: 'Work' });
    const top = host.outline.addDocument({ title: 'Top', collectionId: 'c1', icon: '📁' });
    const child = host.outline.addDocument({
      title: 'Child',
      collectionId: 'c1',
      parentDocumentId: top.id,
    });
    host.outline.addDocument({
      title: 'Grandchild',
      collectionId: 'c1',
      parentDocumentId: child.id,
    });
    host.outline.addDocument({ title: 'Second', collectionId: 'c1' });
    return { top, child };
  }

  it('shows the tree, expands and collapses it, and keeps what is open across reloads', async () => {
    const { top, child } = seedTree();
    const { current, titles } = await mounted();
    await filterTo(current(), { kind: 'collection', id: 'c1' });
    expect(current().collectionId).toBe('c1');
    expect(titles()).toEqual(['Top', 'Second']);
    expect(current().items[0]).toMatchObject({ hasChildren: true, expanded: false, depth: 0 });
    expect(current().items[0]!.document).toMatchObject({ icon: '📁', collectionId: 'c1' });
    act(() => current().toggleExpanded(top.id));
    act(() => current().expandNote(child.id));
    expect(titles()).toEqual(['Top', 'Child', 'Grandchild', 'Second']);
    expect(current().items[2]).toMatchObject({ depth: 2, hasChildren: false });
    await act(() => current().refresh());
    expect(titles()).toEqual(['Top', 'Child', 'Grandchild', 'Second']);
    expect(await cachedView('list.collection.c1')).toMatchObject({ kind: 'tree' });
    act(() => current().toggleExpanded(top.id));
    expect(titles()).toEqual(['Top', 'Second']);
  });

  it('shows its pages when the tree cannot be read', async () => {
    seedTree();
    host.outline.failNext('collections.documents', { status: 500 });
    const { current, titles } = await mounted();
    await filterTo(current(), { kind: 'collection', id: 'c1' });
    expect(titles()).toEqual(['Second', 'Grandchild', 'Child', 'Top']);
    expect(calls('documents.list').at(-1)!.body).toMatchObject({ collectionId: 'c1' });
    expect(current().items[0]).not.toHaveProperty('depth');
  });

  it('drops a deleted note at any depth and from the flat list', async () => {
    const { top, child } = seedTree();
    const { current, titles } = await mounted();
    act(() => current().removeNote(child.id));
    expect(titles()).not.toContain('Child');
    await filterTo(current(), { kind: 'collection', id: 'c1' });
    act(() => current().toggleExpanded(top.id));
    expect(titles()).toEqual(['Top', 'Child', 'Second']);
    act(() => current().removeNote(child.id));
    expect(titles()).toEqual(['Top', 'Second']);
    expect(current().items[0]).toMatchObject({ hasChildren: false });
  });

  it('goes back to all when the chosen collection is removed, and reloads for another', async () => {
    seedTree();
    host.outline.addCollection({ id: 'c2', name: 'Home' });
    const { current } = await mounted();
    await filterTo(current(), { kind: 'collection', id: 'c1' });
    const loads = calls('documents.list').length;
    act(() => current().removeCollection('c2'));
    await settle();
    expect(current().filter).toEqual({ kind: 'collection', id: 'c1' });
    expect(calls('collections.documents')).toHaveLength(2);
    act(() => current().removeCollection('c1'));
    await settle();
    expect(current().filter).toEqual({ kind: 'all' });
    expect(current().collections).toEqual([]);
    expect(calls('documents.list').length).toBe(loads + 1);
  });

  it('adds a collection once', async () => {
    const { current } = await mounted();
    const made = { id: 'n', name: 'New', canManage: true, canDelete: true };
    act(() => current().addCollection(made));
    act(() => current().addCollection(made));
    expect(current().collections).toEqual([made]);
  });
});

describe('searching', () => {
  it('searches 350 ms after the last keystroke, within the collection, and keeps no copy', async () => {
    host.outline.addCollection({ id: 'c1', name: 'Work' });
    host.outline.addDocument({ title: 'Plumber', text: 'call the plumber', collectionId: 'c1' });
    host.outline.addDocument({ title: 'Other', text: 'plumber too', collectionId: 'c2' });
    const { current, titles } = await mounted();
    await filterTo(current(), { kind: 'collection', id: 'c1' });
    act(() => current().setQuery(' plum'));
    expect(current()).toMatchObject({ query: ' plum', searching: true });
    await advance(QUERY_DEBOUNCE_MS - 1);
    expect(calls('documents.search')).toHaveLength(0);
    await advance(1);
    expect(current().searching).toBe(false);
    expect(calls('documents.search')[0]!.body).toMatchObject({ query: 'plum', collectionId: 'c1' });
    expect(titles()).toEqual(['Plumber']);
    expect(current().items[0]!.context).toBe('…<b>plum</b>…');
    expect(localStorage.length).toBe(3); // collections, list.all, list.collection.c1
    await type(current(), '');
    expect(titles()).toEqual(['Plumber']);
    expect(current().items[0]).toMatchObject({ depth: 0 });
  });
});

describe('polling', () => {
  it('picks up a change on the next poll and widens the interval while nothing changes', async () => {
    documents(2, 'c1');
    const { current, titles } = await mounted();
    const polls = () => calls('documents.list').length;
    await advance(POLL_MS);
    expect(polls()).toBe(2);
    await advance(POLL_MS);
    expect(polls()).toBe(3);
    // Two quiet polls: the next one waits 60 s.
    await advance(POLL_MS);
    expect(polls()).toBe(3);
    host.outline.addDocument({ title: 'new elsewhere', collectionId: 'c1' });
    await advance(POLL_MS);
    expect(polls()).toBe(4);
    expect(titles()[0]).toBe('new elsewhere');
    // A change brings the interval back to 30 s.
    await advance(POLL_MS);
    expect(polls()).toBe(5);
    expect(current().status).toBe('ready');
  });

  it('polls at once on a live nudge', async () => {
    documents(1, 'c1');
    await mounted();
    act(() => announceNudge('collections'));
    await advance(1000);
    expect(calls('documents.list')).toHaveLength(2);
  });

  it.each([
    ['while busy', { busy: true }, async () => undefined],
    ['while hidden', { visible: false }, async () => undefined],
    [
      'while a search is typed',
      {},
      async (state: { setQuery: (q: string) => void }) => act(() => state.setQuery('x')),
    ],
  ])('does not poll %s', async (_name, options, before) => {
    documents(1, 'c1');
    const { current } = await mounted(options);
    await before(current());
    const lists = calls('documents.list').length;
    await advance(POLL_MS * 3);
    expect(calls('documents.list')).toHaveLength(lists);
  });

  it('does not poll a list longer than one page', async () => {
    documents(30, 'c1');
    const { current } = await mounted();
    await act(() => current().loadMore());
    const lists = calls('documents.list').length;
    await advance(POLL_MS * 3);
    expect(calls('documents.list')).toHaveLength(lists);
  });

  it('leaves the list as it is when a poll fails', async () => {
    documents(1, 'c1');
    const { current, titles } = await mounted();
    host.outline.failNext('documents.list', NETWORK_DOWN);
    await advance(POLL_MS);
    expect(current()).toMatchObject({ status: 'ready', fromCache: false, error: null });
    expect(titles()).toEqual(['note 1']);
  });
});
