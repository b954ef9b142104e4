import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NETWORK_DOWN } from '../foundation/testSupport/fakeHost';
import { outboxEntry } from '../foundation/testSupport/outbox';
import { t } from '../foundation/text';
import { restorePageVisibility } from '../foundation/testSupport/pageVisibility';
import { isClaimed } from '../sync/claims';
import { announceNudge } from '../sync/liveChannel';
import { cacheDocument, cachedDocument, pendingWrite, queueWrite } from '../sync/offlineStore';
import { syncState } from '../sync/syncState';
import { remoteEditor } from './remoteEditors';
import { lines, sectionTitled, taskWithText } from './testing/docShape';
import { outlineCanonical } from './testing/outlineCanonical';
import { CONFLICT_BACKOFF_MS, MAX_CONFLICT_ROUNDS } from './todoBase';
import { SAVE_DEBOUNCE_MS, WRITE_GAP_MS } from './todoDocController';
import { addTask, completeTask, setTaskText } from './todoEdits';
import { serializeTodoDoc } from './todoText';
import { useTodoDoc, type TodoDocOptions, type TodoDocState } from './useTodoDoc';

const host = await vi.hoisted(async () =>
  (await import('../foundation/testSupport/fakeHost')).installFakeHost(),
);

const POLL_MS = 30_000;
const START = lines('## Da fare⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎⏎## Completati⏎');

function seed(text = START) {
  return host.outline.addDocument({ title: 'Attività', text, collectionId: 'col-1' });
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const settle = () => advance(0);

function mount(options: TodoDocOptions) {
  const statuses: string[] = [];
  const view = renderHook(
    (props: TodoDocOptions) => {
      const state = useTodoDoc(props);
      if (statuses.at(-1) !== state.status) statuses.push(state.status);
      return state;
    },
    { initialProps: options },
  );
  const current = (): TodoDocState => view.result.current;
  const shownText = () => {
    const { doc } = current();
    return doc ? serializeTodoDoc(doc) : null;
  };
  return { ...view, current, statuses, shownText };
}

/** Mounts the controller on a document and waits until its first load has ended. */
async function opened(text = START, options: Partial<TodoDocOptions> = {}) {
  const document = seed(text);
  const mounted = mount({ documentId: document.id, ...options });
  await settle();
  return { document, ...mounted };
}

const calls = (method: string) => host.outline.calls.filter((call) => call.method === method);
const writes = () => calls('documents.update').map((call) => call.body.text);
const fetchCount = () => calls('documents.info').length;

const tick = (state: TodoDocState, rawText: string) =>
  act(() => state.mutate((doc) => completeTask(doc, taskWithText(doc, rawText).id, 'Completati')));

const edit = (state: TodoDocState, rawText: string, text: string) =>
  act(() => state.mutate((doc) => setTaskText(doc, taskWithText(doc, rawText).id, text)));

/** Makes the fake server store every write in its own canonical form, as Outline does. */
function rewriteOnStore() {
  const answer = host.outline.answer.bind(host.outline);
  host.outline.answer = async (method, body) => {
    const result = await answer(method, body);
    if (method === 'documents.update') {
      const stored = host.outline.document(String(body.id))!;
      stored.text = outlineCanonical(stored.text);
    }
    return result;
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  host.reset();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  restorePageVisibility();
  vi.useRealTimers();
  localStorage.clear();
});

describe('loading', () => {
  it('shows the server copy, keeps it as the device copy and reports "synced"', async () => {
    const { document, current, statuses } = await opened();
    expect(current().title).toBe('Attività');
    expect(serializeTodoDoc(current().doc!)).toBe(START);
    expect(statuses).toEqual(['loading', 'synced']);
    expect(await cachedDocument(document.id)).toMatchObject({
      id: document.id,
      title: 'Attività',
      text: START,
      revision: 2,
      updatedAt: document.updatedAt,
    });
  });

  it('shows "TODO" and no document until a copy has been loaded', async () => {
    const document = seed();
    const release = host.outline.holdNext('documents.info');
    const { current } = mount({ documentId: document.id });
    await settle();
    expect(current()).toMatchObject({ title: 'TODO', doc: null, status: 'loading' });
    release();
    await settle();
    expect(current().title).toBe('Attività');
  });

  it('waits until it is enabled', async () => {
    const document = seed();
    const { current, rerender } = mount({ documentId: document.id, enabled: false });
    await settle();
    expect(fetchCount()).toBe(0);
    expect(current().status).toBe('loading');
    rerender({ documentId: document.id, enabled: true });
    await settle();
    expect(current().status).toBe('synced');
  });

  it('shows the device copy at once and then the server copy, keeping the rows that stayed', async () => {
    const document = seed(lines('## Da fare⏎- [ ] a⏎- [ ] new on the server'));
    await cacheDocument({
      id: document.id,
      title: 'Old title',
      text: lines('## Da fare⏎- [ ] a'),
      revision: 1,
      updatedAt: '2025-12-31T00:00:00Z',
    });
    const release = host.outline.holdNext('documents.info');
    const { current, shownText } = mount({ documentId: document.id });
    await settle();
    expect(current()).toMatchObject({ title: 'Old title', status: 'synced' });
    expect(shownText()).toBe(lines('## Da fare⏎- [ ] a'));
    const rowA = taskWithText(current().doc!, 'a');

    release();
    await settle();
    expect(current().title).toBe('Attività');
    expect(shownText()).toBe(document.text);
    expect(taskWithText(current().doc!, 'a')).toBe(rowA);
  });

  it('keeps the device copy on screen when the server cannot be reached', async () => {
    const document = seed();
    await cacheDocument({ ...document, text: 'cached', revision: 2 });
    host.outline.failNext('documents.info', NETWORK_DOWN);
    const { current, shownText } = mount({ documentId: document.id });
    await settle();
    expect(shownText()).toBe('cached');
    expect(current()).toMatchObject({ status: 'synced', error: null });
  });

  it.each([
    ['no network', NETWORK_DOWN, /connection/i],
    ['a refusal', { status: 500, message: 'Boom' }, /HTTP 500/],
  ])('without a device copy, %s is an error that a refresh can mend', async (_, fault, message) => {
    const document = seed();
    host.outline.failNext('documents.info', fault);
    const { current } = mount({ documentId: document.id });
    await settle();
    expect(current().status).toBe('error');
    expect(current().error).toMatch(message);
    expect(current().doc).toBeNull();

    await act(() => current().refresh());
    expect(current()).toMatchObject({ status: 'synced', error: null, refreshing: false });
    expect(current().doc).not.toBeNull();
  });

  it('reports a document that is gone, and one in the trash, to its owner', async () => {
    const onDocumentGone = vi.fn();
    const trashed = seed();
    trashed.deletedAt = '2026-01-01T00:00:00Z';
    const first = mount({ documentId: 'doc-missing', onDocumentGone });
    await settle();
    expect(onDocumentGone).toHaveBeenCalledWith('doc-missing');
    expect(first.current().status).toBe('error');
    first.unmount();

    const second = mount({ documentId: trashed.id, onDocumentGone });
    await settle();
    expect(onDocumentGone).toHaveBeenLastCalledWith(trashed.id);
    expect(second.current().doc).toBeNull();
    expect(await cachedDocument(trashed.id)).toBeNull();
  });

  it('starts from nothing when the document id changes', async () => {
    const { current, rerender, shownText } = await opened();
    const other = seed(lines('## Other⏎- [ ] z'));
    rerender({ documentId: other.id });
    expect(current().doc).toBeNull();
    await settle();
    expect(shownText()).toBe(other.text);
  });
});

describe('unsent text from an earlier run', () => {
  it('is shown at once as "offline", stays shown when the server answers, and is then sent', async () => {
    const document = seed();
    const local = lines('## Da fare⏎- [ ] typed before the crash⏎⏎## Completati⏎');
    await cacheDocument({ ...document, revision: 2 });
    await queueWrite({
      documentId: document.id,
      text: local,
      baseRevision: 2,
      baseText: START,
      queuedAt: 1,
      attempts: 0,
    });
    const release = host.outline.holdNext('documents.info');
    const { current, shownText, statuses } = mount({ documentId: document.id });
    await settle();
    expect(shownText()).toBe(local);
    expect(current().status).toBe('offline');

    release();
    await settle();
    expect(shownText()).toBe(local);
    expect(writes()).toEqual([local]);
    expect(host.outline.document(document.id)?.text).toBe(local);
    expect(await pendingWrite(document.id)).toBeNull();
    expect(current().status).toBe('synced');
    expect(statuses).toEqual(['loading', 'offline', 'saving', 'synced']);
  });

  it('is shown even when the device copy of the document is missing', async () => {
    const document = seed();
    await queueWrite({
      documentId: document.id,
      text: 'unsent',
      baseRevision: null,
      queuedAt: 1,
      attempts: 0,
    });
    host.outline.failNext('documents.info', NETWORK_DOWN);
    const { current, shownText } = mount({ documentId: document.id });
    await settle();
    expect(shownText()).toBe('unsent');
    expect(current().status).toBe('offline');
    expect(writes()).toEqual([]);
  });
});

describe('saving', () => {
  it('writes a burst of changes once, 800 ms after the last of them', async () => {
    const { document, current } = await opened();
    await tick(current(), 'a');
    await advance(200);
    await tick(current(), 'b');
    await advance(200);
    await tick(current(), 'c');
    expect(current().status).toBe('dirty');
    await advance(SAVE_DEBOUNCE_MS - 1);
    expect(writes()).toEqual([]);
    await advance(1);
    expect(writes()).toEqual([lines('## Da fare⏎⏎## Completati⏎- [x] c⏎- [x] b⏎- [x] a⏎')]);
    expect(calls('documents.update')[0]!.body).toEqual({
      id: document.id,
      text: writes()[0],
      lastRevision: 2,
    });
    expect(current().status).toBe('synced');
  });

  it('keeps every change in the outbox at once, before its write starts', async () => {
    const { document, current, shownText } = await opened();
    await tick(current(), 'a');
    expect(await pendingWrite(document.id)).toMatchObject({
      documentId: document.id,
      text: shownText(),
      baseRevision: 2,
      baseText: START,
      attempts: 0,
    });
    expect((await pendingWrite(document.id))?.title).toBeUndefined();
    await advance(SAVE_DEBOUNCE_MS);
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('sends a change made during a write 800 ms after that write returns', async () => {
    const { current, statuses } = await opened();
    await tick(current(), 'a');
    const release = host.outline.holdNext('documents.update');
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('saving');
    await tick(current(), 'b');
    await advance(5_000);
    expect(writes()).toHaveLength(1);

    release();
    await settle();
    expect(current().status).toBe('dirty');
    await advance(WRITE_GAP_MS - 1);
    expect(writes()).toHaveLength(1);
    await advance(1);
    expect(writes()).toHaveLength(2);
    expect(writes()[1]).toContain('- [x] b');
    expect(statuses.slice(-4)).toEqual(['saving', 'dirty', 'saving', 'synced']);
  });

  it('goes "offline" when the server cannot be reached, keeping the text, and a refresh sends it', async () => {
    const { document, current, shownText } = await opened();
    await tick(current(), 'a');
    host.outline.failNext('documents.update', NETWORK_DOWN);
    await advance(SAVE_DEBOUNCE_MS);
    expect(current()).toMatchObject({ status: 'offline', error: null });
    expect((await pendingWrite(document.id))?.text).toBe(shownText());
    expect(syncState().pending).toBe(1);

    await act(() => current().refresh());
    expect(writes()).toHaveLength(2);
    expect(host.outline.document(document.id)?.text).toBe(shownText());
    expect(current().status).toBe('synced');
    expect(syncState().pending).toBe(0);
  });

  it('sends text kept back for lack of a network again at the poll pace, backing off', async () => {
    const { document, current, shownText } = await opened();
    await advance(10_000);
    await tick(current(), 'a');
    host.outline.failNext('documents.update', NETWORK_DOWN, 3);
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('offline');
    // The poller last ran at the start; its next turn comes 30 s after that, then 30, 60, 120 s.
    for (const [wait, count] of [
      [POLL_MS - 10_000 - SAVE_DEBOUNCE_MS - 1, 1],
      [1, 2],
      [POLL_MS, 3],
      [POLL_MS * 2 - 1, 3],
      [1, 4],
    ] as const) {
      await advance(wait);
      expect(writes()).toHaveLength(count);
    }
    expect(current().status).toBe('synced');
    expect(host.outline.document(document.id)?.text).toBe(shownText());
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('after a lost answer, finds its write on the server and does not make it twice', async () => {
    const { document, current, shownText } = await opened();
    const revision = document.revision;
    const answer = host.outline.answer.bind(host.outline);
    let lost = false;
    host.outline.answer = async (method, body) => {
      const result = await answer(method, body);
      if (method !== 'documents.update' || lost) return result;
      lost = true;
      throw 'transfer closed with 80 bytes remaining to read';
    };
    await tick(current(), 'a');
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('offline');
    await advance(POLL_MS * 2);
    expect(current()).toMatchObject({ status: 'synced', error: null });
    // The second attempt names the old revision and is refused; the merge finds nothing to add.
    expect(document.revision).toBe(revision + 1);
    expect(document.text).toBe(shownText());
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('does not send a refused write again by itself', async () => {
    const { current } = await opened();
    await tick(current(), 'a');
    host.outline.failNext('documents.update', { status: 403 });
    await advance(SAVE_DEBOUNCE_MS + POLL_MS * 4);
    expect(current().status).toBe('error');
    expect(writes()).toHaveLength(1);
  });

  // A 401: the sign-in expired, and was renewed meanwhile (by the host, or by the user).
  it.each([500, 502, 503, 401])(
    'sends a write that failed with %i again at the poll’s pace, once',
    async (status) => {
      const { document, current, shownText } = await opened();
      await tick(current(), 'a');
      host.outline.failNext('documents.update', { status });
      await advance(SAVE_DEBOUNCE_MS);
      expect(current().status).toBe('error');
      expect(writes()).toHaveLength(1);
      await advance(POLL_MS * 2);
      expect(writes()).toHaveLength(2);
      expect(current()).toMatchObject({ status: 'synced', error: null });
      expect(host.outline.document(document.id)?.text).toBe(shownText());
      await advance(POLL_MS * 4);
      expect(writes()).toHaveLength(2);
    },
  );

  it('shows a refused write as an error and keeps the text for the next change', async () => {
    const { document, current } = await opened();
    await tick(current(), 'a');
    host.outline.failNext('documents.update', { status: 500, message: 'Boom' });
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('error');
    expect(current().error).toMatch(/HTTP 500.*Boom/);
    expect(await pendingWrite(document.id)).not.toBeNull();

    await tick(current(), 'b');
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('synced');
    expect(host.outline.document(document.id)?.text).toContain('- [x] b');
  });

  it('ignores a change that changes nothing', async () => {
    const { current, statuses } = await opened();
    const before = current().doc;
    await act(() => current().mutate((doc) => doc));
    expect(current().doc).toBe(before);
    await advance(SAVE_DEBOUNCE_MS);
    expect(writes()).toEqual([]);
    expect(statuses).toEqual(['loading', 'synced']);
  });
});

describe('refresh', () => {
  it('reloads when nothing is pending and clears an error', async () => {
    const { document, current, shownText } = await opened();
    await tick(current(), 'a');
    host.outline.failNext('documents.update', { status: 500 });
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('error');
    await act(() => current().refresh());
    expect(current()).toMatchObject({ status: 'synced', error: null });
    expect(shownText()).toBe(host.outline.document(document.id)?.text);
  });

  it('stops after a failed write and does not reload', async () => {
    const { current } = await opened();
    await tick(current(), 'a');
    host.outline.failNext('documents.update', NETWORK_DOWN);
    const before = fetchCount();
    await act(() => current().refresh());
    expect(current()).toMatchObject({ status: 'offline', refreshing: false });
    expect(fetchCount()).toBe(before);
  });

  it('is marked as running while it runs', async () => {
    const { current } = await opened();
    const release = host.outline.holdNext('documents.info');
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = current().refresh();
    });
    await settle();
    expect(current().refreshing).toBe(true);
    release();
    await act(() => done);
    expect(current().refreshing).toBe(false);
  });
});

describe('polling', () => {
  it('shows a change made elsewhere at the next poll', async () => {
    const { document, current, shownText } = await opened();
    const rowA = taskWithText(current().doc!, 'a');
    host.outline.document(document.id)!.text = START.replace('- [ ] c', '- [ ] c changed');
    await advance(POLL_MS);
    expect(shownText()).toContain('c changed');
    expect(taskWithText(current().doc!, 'a')).toBe(rowA);
  });

  it('polls at once on a live nudge about documents, and not on one about collections', async () => {
    const { document, shownText } = await opened();
    host.outline.document(document.id)!.text = START.replace('- [ ] c', '- [ ] c changed');
    // The first nudge comes less than a second after the load, so it waits out that second.
    act(() => announceNudge('collections'));
    await advance(1000);
    expect(fetchCount()).toBe(1);
    act(() => announceNudge('documents'));
    await advance(1000);
    expect(fetchCount()).toBe(2);
    expect(shownText()).toContain('c changed');
  });

  it('keeps the same document value when the server has nothing new', async () => {
    const { current } = await opened();
    const shown = current().doc;
    await advance(POLL_MS);
    expect(fetchCount()).toBe(2);
    expect(current().doc).toBe(shown);
  });

  it('does not show a change of the title alone', async () => {
    const { document, current } = await opened();
    host.outline.document(document.id)!.title = 'Renamed';
    await advance(POLL_MS);
    expect(fetchCount()).toBe(2);
    expect(current().title).toBe('Attività');
  });

  it('backs off to 120 s after three quiet polls, and comes back to 30 s when shown again', async () => {
    const { rerender, document } = await opened();
    const at = async (ms: number) => {
      await advance(ms);
      return fetchCount();
    };
    expect(await at(POLL_MS)).toBe(2); // quiet 1
    expect(await at(POLL_MS)).toBe(3); // quiet 2: next in 60 s
    expect(await at(POLL_MS)).toBe(3);
    expect(await at(POLL_MS)).toBe(4); // quiet 3: next in 120 s
    expect(await at(90_000)).toBe(4);
    expect(await at(30_000)).toBe(5);

    rerender({ documentId: document.id, visible: false });
    await advance(120_000);
    expect(fetchCount()).toBe(5);
    rerender({ documentId: document.id, visible: true });
    expect(await at(POLL_MS - 1)).toBe(5);
    expect(await at(1)).toBe(6);
    expect(await at(POLL_MS)).toBe(7);
  });

  it('counts failed polls as quiet and keeps the status', async () => {
    const { current } = await opened();
    host.outline.failNext('documents.info', NETWORK_DOWN, 3);
    for (const expected of [2, 3, 3, 4, 4]) {
      await advance(POLL_MS);
      expect(fetchCount()).toBe(expected);
    }
    expect(current().status).toBe('synced');
    await advance(POLL_MS * 2);
    expect(fetchCount()).toBe(4);
    await advance(POLL_MS);
    expect(fetchCount()).toBe(5);
  });

  it('does not poll while text is pending', async () => {
    const { current } = await opened();
    await tick(current(), 'a');
    host.outline.failNext('documents.update', NETWORK_DOWN, 10);
    await advance(POLL_MS * 8);
    expect(fetchCount()).toBe(1);
  });

  it('holds a change found while the user is busy, and shows it when they are done', async () => {
    const { document, rerender, shownText } = await opened(START, { busy: true });
    host.outline.document(document.id)!.text = 'changed elsewhere';
    await advance(POLL_MS);
    expect(shownText()).toBe(START);
    rerender({ documentId: document.id, busy: false });
    expect(shownText()).toBe('changed elsewhere');
  });

  it('merges a held change with one the user made meanwhile, instead of overwriting it', async () => {
    const { document, current, rerender, shownText } = await opened(START, { busy: true });
    host.outline.editElsewhere(document.id, (text) =>
      text.replace('- [ ] c', lines('- [ ] c⏎- [ ] d')),
    );
    await advance(POLL_MS);
    await tick(current(), 'a');
    rerender({ documentId: document.id, busy: false });
    expect(shownText()).toBe(lines('## Da fare⏎- [ ] b⏎- [ ] c⏎⏎## Completati⏎- [x] a⏎'));
    await advance(SAVE_DEBOUNCE_MS + CONFLICT_BACKOFF_MS);
    const merged = lines('## Da fare⏎- [ ] b⏎- [ ] c⏎- [ ] d⏎⏎## Completati⏎- [x] a⏎');
    expect(host.outline.document(document.id)?.text).toBe(merged);
    expect(shownText()).toBe(merged);
  });

  it('drops a server copy fetched before a write that ended while it was on its way', async () => {
    const { current, shownText } = await opened();
    // The server answers the poll at once; the answer is slow to arrive.
    let release = () => undefined as void;
    const arrived = new Promise<void>((resolve) => (release = resolve));
    const answer = host.outline.answer.bind(host.outline);
    host.outline.answer = async (method, body) => {
      const result = await answer(method, body);
      if (method === 'documents.info') await arrived;
      return result;
    };
    await advance(POLL_MS);
    await tick(current(), 'a');
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('synced');
    release();
    await settle();
    expect(shownText()).toContain('- [x] a');
    await tick(current(), 'b');
    await advance(SAVE_DEBOUNCE_MS);
    expect(calls('documents.update').map((call) => call.body.lastRevision)).toEqual([2, 3]);
  });

  it('never shows a server copy fetched before a local change', async () => {
    const { document, current, rerender, shownText } = await opened();
    host.outline.document(document.id)!.text = 'changed elsewhere';
    const release = host.outline.holdNext('documents.info');
    await advance(POLL_MS);
    await tick(current(), 'a');
    release();
    await settle();
    expect(shownText()).toContain('- [x] a');
    await advance(SAVE_DEBOUNCE_MS);
    rerender({ documentId: document.id, busy: true });
    rerender({ documentId: document.id, busy: false });
    expect(shownText()).toContain('- [x] a');
    expect(host.outline.document(document.id)?.text).toBe(shownText());
  });
});

describe('against a server that rewrites what it stores', () => {
  it('takes the echo of its own write calmly: same rows, then quiet', async () => {
    rewriteOnStore();
    const { document, current, shownText } = await opened(
      lines('## Da fare⏎- [ ] a⏎- [ ] C:\\\\path⏎⏎## Completati⏎'),
    );
    await tick(current(), 'a');
    await advance(SAVE_DEBOUNCE_MS);
    const rows = current().doc;
    const stored = host.outline.document(document.id)!.text;
    expect(stored).not.toBe(shownText());

    await advance(POLL_MS);
    expect(shownText()).toBe(stored);
    expect(taskWithText(current().doc!, 'C:\\\\path')).toBe(taskWithText(rows!, 'C:\\\\path'));
    expect(taskWithText(current().doc!, 'a')).toBe(taskWithText(rows!, 'a'));
    const settled = current().doc;
    await advance(POLL_MS);
    expect(current().doc).toBe(settled);
    expect(writes()).toHaveLength(1);
  });

  it('keeps a change made while the echo was being fetched', async () => {
    rewriteOnStore();
    const { document, current, shownText } = await opened();
    await tick(current(), 'a');
    await advance(SAVE_DEBOUNCE_MS);
    const release = host.outline.holdNext('documents.info');
    await advance(POLL_MS);
    await edit(current(), 'b', 'b, typed during the poll');
    release();
    await settle();
    expect(shownText()).toContain('b, typed during the poll');
    await advance(SAVE_DEBOUNCE_MS);
    expect(host.outline.document(document.id)?.text).toContain('b, typed during the poll');
  });

  it('waits for an open edit to end before showing the echo', async () => {
    rewriteOnStore();
    const { document, current, rerender, shownText } = await opened();
    await tick(current(), 'a');
    await advance(SAVE_DEBOUNCE_MS);
    const sent = shownText();
    rerender({ documentId: document.id, busy: true });
    await advance(POLL_MS);
    expect(shownText()).toBe(sent);
    rerender({ documentId: document.id, busy: false });
    expect(shownText()).toBe(host.outline.document(document.id)?.text);
  });
});

describe('a change made elsewhere since the copy the local text was built on', () => {
  /** Adds a task at the end of "Da fare" on the server, as a phone would. */
  const addElsewhere = (id: string, task: string) =>
    host.outline.editElsewhere(id, (text) =>
      text.replace(lines('⏎⏎## Completati'), lines(`⏎- [ ] ${task}⏎⏎## Completati`)),
    );

  const addHere = (state: TodoDocState, task: string) =>
    act(() => state.mutate((doc) => addTask(doc, sectionTitled(doc, 'Da fare').id, task)));

  const revisionsSent = () => calls('documents.update').map((call) => call.body.lastRevision);

  const BOTH = lines(
    '## Da fare⏎- [ ] a⏎- [ ] b⏎- [ ] c⏎- [ ] desktop⏎- [ ] phone⏎⏎## Completati⏎',
  );

  it('is merged with the local change: both end on the server and on screen', async () => {
    const { document, current, shownText, statuses } = await opened();
    const rowA = taskWithText(current().doc!, 'a');
    addElsewhere(document.id, 'phone');
    await addHere(current(), 'desktop');
    await advance(SAVE_DEBOUNCE_MS);
    expect(revisionsSent()).toEqual([2]);
    expect(shownText()).not.toContain('phone');

    const release = host.outline.holdNext('documents.update');
    await advance(CONFLICT_BACKOFF_MS);
    expect(shownText()).toBe(BOTH);
    expect(taskWithText(current().doc!, 'a')).toBe(rowA);
    // The outbox now holds the merged text on top of the newer copy.
    expect(await pendingWrite(document.id)).toMatchObject({
      text: BOTH,
      baseRevision: 3,
      baseText: host.outline.document(document.id)!.text,
    });

    release();
    await settle();
    expect(revisionsSent()).toEqual([2, 3]);
    expect(host.outline.document(document.id)?.text).toBe(BOTH);
    expect(await pendingWrite(document.id)).toBeNull();
    expect(statuses.slice(-3)).toEqual(['dirty', 'saving', 'synced']);
  });

  it('takes the rewriting of its own last write as no change: no line doubles', async () => {
    rewriteOnStore();
    const { document, current, shownText } = await opened();
    await tick(current(), 'a');
    await advance(SAVE_DEBOUNCE_MS);
    expect(host.outline.document(document.id)?.text).not.toBe(shownText());
    addElsewhere(document.id, 'phone');
    await addHere(current(), 'desktop');
    await advance(SAVE_DEBOUNCE_MS + CONFLICT_BACKOFF_MS);
    const merged = lines(
      '## Da fare⏎⏎- [ ] b⏎- [ ] c⏎- [ ] desktop⏎- [ ] phone⏎⏎## Completati⏎⏎- [x] a',
    );
    expect(host.outline.document(document.id)?.text).toBe(merged);
    expect(shownText()).toBe(merged);
    expect(current().status).toBe('synced');
  });

  it('writes nothing more when the server has every local change already', async () => {
    const { document, current, shownText } = await opened();
    await tick(current(), 'b');
    host.outline.editElsewhere(document.id, () => shownText()!);
    await advance(SAVE_DEBOUNCE_MS + CONFLICT_BACKOFF_MS);
    expect(writes()).toHaveLength(1);
    expect(current().status).toBe('synced');
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('waits until the user is out of an editor before changing the list, and keeps that edit', async () => {
    const { document, current, rerender, shownText } = await opened();
    addElsewhere(document.id, 'phone');
    await addHere(current(), 'desktop');
    rerender({ documentId: document.id, busy: true });
    await advance(SAVE_DEBOUNCE_MS + CONFLICT_BACKOFF_MS * 10);
    expect(writes()).toHaveLength(1);
    expect(fetchCount()).toBe(1);
    expect(shownText()).not.toContain('phone');

    await edit(current(), 'c', 'c, edited in the open editor');
    rerender({ documentId: document.id, busy: false });
    await advance(0);
    await advance(WRITE_GAP_MS);
    const merged = BOTH.replace('- [ ] c', '- [ ] c, edited in the open editor');
    expect(host.outline.document(document.id)?.text).toBe(merged);
    expect(shownText()).toBe(merged);
  });

  it('keeps a change typed while the newer copy was being fetched', async () => {
    const { document, current } = await opened();
    addElsewhere(document.id, 'phone');
    await addHere(current(), 'desktop');
    await advance(SAVE_DEBOUNCE_MS);
    const release = host.outline.holdNext('documents.info');
    await advance(CONFLICT_BACKOFF_MS);
    await edit(current(), 'a', 'a, typed meanwhile');
    release();
    await settle();
    await advance(SAVE_DEBOUNCE_MS + WRITE_GAP_MS);
    expect(host.outline.document(document.id)?.text).toBe(
      BOTH.replace('- [ ] a', '- [ ] a, typed meanwhile'),
    );
    expect(current().status).toBe('synced');
  });

  it('stays "offline" when the newer copy cannot be fetched, and merges on the next try', async () => {
    const { document, current } = await opened();
    addElsewhere(document.id, 'phone');
    await addHere(current(), 'desktop');
    host.outline.failNext('documents.info', NETWORK_DOWN);
    await advance(SAVE_DEBOUNCE_MS + CONFLICT_BACKOFF_MS);
    expect(current().status).toBe('offline');
    expect(await pendingWrite(document.id)).toMatchObject({ baseRevision: 2, baseText: START });

    let refreshed: Promise<void> = Promise.resolve();
    act(() => {
      refreshed = current().refresh();
    });
    await advance(CONFLICT_BACKOFF_MS);
    await act(() => refreshed);
    expect(host.outline.document(document.id)?.text).toBe(BOTH);
    expect(current().status).toBe('synced');
  });

  it('backs off between conflicts, gives up after five in a row, and tries again at the poll pace', async () => {
    const { document, current } = await opened();
    // Someone else writes right before each of this device's next five writes.
    let moves = 0;
    const answer = host.outline.answer.bind(host.outline);
    host.outline.answer = async (method, body) => {
      if (method === 'documents.update' && moves < MAX_CONFLICT_ROUNDS + 1) {
        moves += 1;
        addElsewhere(document.id, `elsewhere ${moves}`);
      }
      return answer(method, body);
    };
    await addHere(current(), 'desktop');
    await advance(SAVE_DEBOUNCE_MS);
    const gaps = [800, 1600, 3200, 6400, 12_800];
    for (const [index, gap] of gaps.entries()) {
      expect(writes()).toHaveLength(index + 1);
      await advance(gap - 1);
      expect(writes()).toHaveLength(index + 1);
      await advance(1);
    }
    expect(writes()).toHaveLength(gaps.length + 1);
    expect(current()).toMatchObject({ status: 'error', error: t('todo.keptMoving') });
    expect((await pendingWrite(document.id))?.text).toContain('desktop');

    // The poller's next turn, 30 s after the list was shown, finds the last move and merges.
    await advance(POLL_MS - SAVE_DEBOUNCE_MS - 24_800);
    expect(writes()).toHaveLength(gaps.length + 2);
    await advance(CONFLICT_BACKOFF_MS);
    expect(current().status).toBe('synced');
    const stored = host.outline.document(document.id)!.text;
    for (const task of ['desktop', 'elsewhere 1', 'elsewhere 6']) expect(stored).toContain(task);
  });

  it('names the newer revision a poll found for the same text, so the write goes through', async () => {
    const { document, current } = await opened();
    host.outline.editElsewhere(document.id, (text) => text);
    await advance(POLL_MS);
    await tick(current(), 'a');
    await advance(SAVE_DEBOUNCE_MS);
    expect(revisionsSent()).toEqual([3]);
    expect(fetchCount()).toBe(2);
  });

  it('merges unsent text of an earlier run whose document moved on since', async () => {
    const document = seed();
    const local = START.replace('- [ ] c', lines('- [ ] c⏎- [ ] desktop'));
    await cacheDocument({ ...document, revision: 2 });
    await queueWrite(outboxEntry(document.id, { text: local, baseRevision: 2, baseText: START }));
    addElsewhere(document.id, 'phone');
    const { shownText } = mount({ documentId: document.id });
    await settle();
    await advance(CONFLICT_BACKOFF_MS);
    expect(host.outline.document(document.id)?.text).toBe(BOTH);
    expect(shownText()).toBe(BOTH);
  });

  it('merges unsent text stored without its base into the server copy instead of over it', async () => {
    const document = seed();
    const local = START.replace('- [ ] c', lines('- [ ] c⏎- [ ] desktop'));
    await cacheDocument({ ...document, revision: 2 });
    await queueWrite(outboxEntry(document.id, { text: local }));
    addElsewhere(document.id, 'phone');
    const { current, shownText } = mount({ documentId: document.id });
    await settle();
    expect(revisionsSent()).toEqual([3]);
    expect(host.outline.document(document.id)?.text).toBe(BOTH);
    expect(shownText()).toBe(BOTH);
    expect(current().status).toBe('synced');
  });
});

describe('the claim and the remote editor', () => {
  it('claims the document while it is open and releases it afterwards', async () => {
    const { document, unmount } = await opened();
    expect(isClaimed(document.id)).toBe(true);
    unmount();
    expect(isClaimed(document.id)).toBe(false);
  });

  it('answers "unavailable" before anything is shown', async () => {
    const document = seed();
    host.outline.holdNext('documents.info');
    mount({ documentId: document.id });
    await settle();
    expect(remoteEditor(document.id)?.(() => 'x')).toBe('unavailable');
  });

  it('applies an edit like a local change and saves it with the same run', async () => {
    const { document, current, shownText, unmount } = await opened();
    const edit = remoteEditor(document.id)!;
    expect(edit(() => null)).toBe('nothing');
    let base = '';
    let result = '';
    act(() => {
      result = edit((text) => {
        base = text;
        return text.replace('- [ ] b', '- [x] b');
      });
    });
    expect(result).toBe('applied');
    expect(base).toBe(START);
    expect(current().status).toBe('dirty');
    expect(shownText()).toContain('- [x] b');
    await advance(SAVE_DEBOUNCE_MS);
    expect(host.outline.document(document.id)?.text).toBe(shownText());
    unmount();
    expect(remoteEditor(document.id)).toBeUndefined();
  });
});

describe('after it ends', () => {
  it('sends nothing more; the unsent text stays in the outbox for the next start', async () => {
    const { document, current, unmount } = await opened();
    await tick(current(), 'a');
    unmount();
    await advance(SAVE_DEBOUNCE_MS * 2);
    expect(writes()).toEqual([]);
    expect((await pendingWrite(document.id))?.text).toContain('- [x] a');

    const again = mount({ documentId: document.id });
    await settle();
    expect(writes()).toHaveLength(1);
    expect(host.outline.document(document.id)?.text).toBe(serializeTodoDoc(again.current().doc!));
  });
});
