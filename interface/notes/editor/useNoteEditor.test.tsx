import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NETWORK_DOWN, type FakeDocument } from '../../foundation/testSupport/fakeHost';
import { isClaimed } from '../../sync/claims';
import { announceNudge } from '../../sync/liveChannel';
import { cacheDocument, cachedDocument, pendingWrite, queueWrite } from '../../sync/offlineStore';
import { closeNote } from './closeNote';
import { REMOTE_QUIET_MS, SAVE_DEBOUNCE_MS } from './noteEditorController';
import { useNoteEditor, type NoteEditorOptions, type NoteEditorState } from './useNoteEditor';

const host = await vi.hoisted(async () =>
  (await import('../../foundation/testSupport/fakeHost')).installFakeHost(),
);

const POLL_MS = 30_000;
const CONFLICT = 'This document changed on Outline while you were editing it.';

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const settle = () => advance(0);

function seed(fields: Partial<FakeDocument> = {}) {
  return host.outline.addDocument({
    title: 'Groceries',
    text: '# List\n\n- milk',
    collectionId: 'col-1',
    ...fields,
  });
}

function mount(options: NoteEditorOptions) {
  const statuses: string[] = [];
  const view = renderHook(
    (props: NoteEditorOptions) => {
      const state = useNoteEditor(props);
      if (statuses.at(-1) !== state.status) statuses.push(state.status);
      return state;
    },
    { initialProps: options },
  );
  const current = (): NoteEditorState => view.result.current;
  return { ...view, current, statuses };
}

/** Mounts the editor on a document and waits until its first load has ended. */
async function opened(fields: Partial<FakeDocument> = {}, options: NoteEditorOptions = {}) {
  const document = seed(fields);
  const mounted = mount({ id: document.id, ...options });
  await settle();
  return { document, ...mounted };
}

const calls = (method: string) => host.outline.calls.filter((call) => call.method === method);
const updates = () =>
  calls('documents.update').map(({ body }) => ({ title: body.title, text: body.text }));
const fetchCount = () => calls('documents.info').length;

/** Another device changes the document on the server. */
function changeElsewhere(document: FakeDocument, fields: Partial<FakeDocument>) {
  Object.assign(document, fields);
  document.revision += 1;
}

/** Makes the fake server store every write in a form of its own, as Outline does. */
function rewriteOnStore(rewrite: (text: string) => string) {
  const answer = host.outline.answer.bind(host.outline);
  host.outline.answer = async (method, body) => {
    const rewritten =
      method === 'documents.update' ? { ...body, text: rewrite(String(body.text)) } : body;
    return answer(method, rewritten);
  };
}

/**
 * The next call of `method` is carried out, but its answer is lost on the way back: the
 * connection is cut, or a proxy puts a 5xx of its own in its place.
 */
function loseNextAnswer(method: string, proxyStatus?: number) {
  const answer = host.outline.answer.bind(host.outline);
  let lost = false;
  host.outline.answer = async (called, body) => {
    const result = await answer(called, body);
    if (called !== method || lost) return result;
    lost = true;
    if (proxyStatus) return { status: proxyStatus, body: '<html>Bad Gateway</html>' };
    throw 'transfer closed with 120 bytes remaining to read';
  };
}

const dashesToStars = (text: string) => text.replace(/^- /gm, '* ');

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

describe('loading', () => {
  it('shows the server copy, keeps it on the device and reports "synced"', async () => {
    const { document, current, statuses } = await opened();
    expect(current()).toMatchObject({
      title: 'Groceries',
      text: '# List\n\n- milk',
      sourceVersion: 1,
      status: 'synced',
      error: null,
    });
    expect(current().document).toMatchObject({ id: document.id, revision: 2 });
    expect(statuses).toEqual(['loading', 'synced']);
    expect(await cachedDocument(document.id)).toMatchObject({
      id: document.id,
      title: 'Groceries',
      text: '# List\n\n- milk',
      revision: 2,
      collectionId: 'col-1',
    });
  });

  it('shows the device copy first and re-reads the body only when the server copy differs', async () => {
    const document = seed();
    await cacheDocument({ ...document, revision: 2 });
    const release = host.outline.holdNext('documents.info');
    const { current } = mount({ id: document.id });
    await settle();
    expect(current()).toMatchObject({ text: document.text, status: 'synced', sourceVersion: 1 });
    release();
    await settle();
    expect(current()).toMatchObject({ text: document.text, status: 'synced', sourceVersion: 1 });

    await cacheDocument({ ...document, text: 'older', revision: 1 });
    const again = mount({ id: document.id });
    await settle();
    expect(again.current()).toMatchObject({ text: document.text, sourceVersion: 2 });
  });

  it('gives the device copy revision 0 when it has none', async () => {
    const document = seed();
    await cacheDocument({ ...document, revision: null });
    host.outline.holdNext('documents.info');
    const { current } = mount({ id: document.id });
    await settle();
    expect(current().document?.revision).toBe(0);
  });

  it.each([
    ['without a network, the device copy stays editable', NETWORK_DOWN, 'synced', null],
    [
      'a refusal is an error, the copy stays visible',
      { status: 500, message: 'Boom' },
      'error',
      /HTTP 500/,
    ],
  ])('with a device copy: %s', async (_name, fault, status, error) => {
    const document = seed();
    await cacheDocument({ ...document, revision: 2 });
    host.outline.failNext('documents.info', fault);
    const { current } = mount({ id: document.id });
    await settle();
    expect(current().text).toBe(document.text);
    expect(current().status).toBe(status);
    if (error) expect(current().error).toMatch(error);
    else expect(current().error).toBeNull();
  });

  it('without a device copy, any failure is an error with its message', async () => {
    const document = seed();
    host.outline.failNext('documents.info', NETWORK_DOWN);
    const { current } = mount({ id: document.id });
    await settle();
    expect(current()).toMatchObject({ status: 'error', document: null });
    expect(current().error).toMatch(/connection/i);
  });
});

describe('unsent text from an earlier run', () => {
  async function leftInOutbox(document: FakeDocument, text: string, baseRevision: number | null) {
    await cacheDocument({ ...document, revision: 2 });
    await queueWrite({
      documentId: document.id,
      title: 'Groceries',
      text,
      baseRevision,
      queuedAt: 1,
      attempts: 0,
    });
  }

  it('is shown at once as "offline" and saved when the server still has its base revision', async () => {
    const document = seed();
    await leftInOutbox(document, '# List\n\n- milk\n- eggs', 2);
    const release = host.outline.holdNext('documents.info');
    const { current, statuses } = mount({ id: document.id });
    await settle();
    expect(current()).toMatchObject({ text: '# List\n\n- milk\n- eggs', status: 'offline' });
    release();
    await settle();
    expect(updates()).toEqual([{ title: 'Groceries', text: '# List\n\n- milk\n- eggs' }]);
    expect(await pendingWrite(document.id)).toBeNull();
    expect(statuses).toEqual(['loading', 'offline', 'saving', 'synced']);
  });

  it('is saved when the server only moved its revision, without a change of content', async () => {
    const document = seed();
    await leftInOutbox(document, 'mine', 2);
    changeElsewhere(document, {});
    mount({ id: document.id });
    await settle();
    expect(updates().map((update) => update.text)).toEqual(['mine']);
  });

  it('raises a conflict when the server copy changed, and writes nothing until the user chooses', async () => {
    const document = seed();
    await leftInOutbox(document, 'mine', 2);
    changeElsewhere(document, { text: 'theirs' });
    const { current } = mount({ id: document.id });
    await settle();
    expect(current()).toMatchObject({ status: 'conflict', error: CONFLICT, text: 'mine' });

    // Neither a new edit nor leaving the note writes over the other change.
    act(() => current().setText('mine, more'));
    await advance(SAVE_DEBOUNCE_MS + 15_000);
    expect(await act(() => current().flush())).toBe('conflict');
    expect(current().status).toBe('conflict');
    expect(updates()).toEqual([]);
    // The outbox keeps the text with the revision it started from, so no replay overwrites either.
    expect(await pendingWrite(document.id)).toMatchObject({ text: 'mine, more', baseRevision: 2 });
    // The device copy is still the one the text started from.
    expect((await cachedDocument(document.id))?.text).toBe('# List\n\n- milk');

    expect(await act(() => current().overwrite())).toBe('saved');
    expect(updates()).toEqual([{ title: 'Groceries', text: 'mine, more' }]);
    expect(current().status).toBe('synced');
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('needs no choice when the server already holds the unsent text', async () => {
    const document = seed();
    await leftInOutbox(document, 'sent before the crash', 2);
    changeElsewhere(document, { text: 'sent before the crash' });
    const { current } = mount({ id: document.id });
    await settle();
    expect(current().status).toBe('synced');
    expect(updates()).toEqual([]);
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('is shown even when the device copy of the document is missing', async () => {
    const document = seed();
    await queueWrite({
      documentId: document.id,
      title: 'T',
      text: 'unsent',
      baseRevision: 2,
      queuedAt: 1,
      attempts: 0,
    });
    host.outline.failNext('documents.info', NETWORK_DOWN);
    const { current } = mount({ id: document.id });
    await settle();
    expect(current()).toMatchObject({ title: 'T', text: 'unsent', status: 'offline' });
  });
});

describe('editing and saving', () => {
  it('keeps every edit in the outbox at once and writes it 800 ms after the last one', async () => {
    const { document, current } = await opened();
    act(() => current().setText('# List\n\n- milk\n- e'));
    expect(current().status).toBe('dirty');
    expect(await pendingWrite(document.id)).toMatchObject({
      documentId: document.id,
      title: 'Groceries',
      text: '# List\n\n- milk\n- e',
      baseRevision: 2,
      attempts: 0,
    });
    await advance(400);
    act(() => current().setTitle('Shopping'));
    expect((await pendingWrite(document.id))?.title).toBe('Shopping');
    await advance(SAVE_DEBOUNCE_MS - 1);
    expect(updates()).toEqual([]);
    await advance(1);
    expect(updates()).toEqual([{ title: 'Shopping', text: '# List\n\n- milk\n- e' }]);
    expect(current().status).toBe('synced');
    expect(current().document?.revision).toBe(3);
    expect(await pendingWrite(document.id)).toBeNull();
    expect((await cachedDocument(document.id))?.title).toBe('Shopping');
  });

  it('saves continuous typing once per pass, 800 ms apart, without reading the revision', async () => {
    const { current } = await opened();
    const infoBefore = fetchCount();
    act(() => current().setText('a'));
    await advance(SAVE_DEBOUNCE_MS);
    const release = host.outline.holdNext('documents.update');
    act(() => current().setText('ab'));
    await advance(SAVE_DEBOUNCE_MS);
    // The second write is out; edits made meanwhile wait for the next pass.
    act(() => current().setText('abc'));
    act(() => current().setText('abcd'));
    release();
    await settle();
    expect(current().status).toBe('dirty');
    await advance(SAVE_DEBOUNCE_MS - 1);
    expect(updates().map((update) => update.text)).toEqual(['a', 'ab']);
    await advance(1);
    expect(updates().map((update) => update.text)).toEqual(['a', 'ab', 'abcd']);
    expect(current().status).toBe('synced');
    expect(fetchCount()).toBe(infoBefore);
  });

  it('reads the server revision first after 10 s without a check', async () => {
    const { current } = await opened();
    await advance(10_000);
    const infoBefore = fetchCount();
    act(() => current().setText('later'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(fetchCount()).toBe(infoBefore + 1);
    expect(updates().map((update) => update.text)).toEqual(['later']);
  });

  it('writes over a revision that moved without a change of content', async () => {
    const { document, current } = await opened();
    changeElsewhere(document, {});
    await advance(10_000);
    act(() => current().setText('mine'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('synced');
    expect(updates().map((update) => update.text)).toEqual(['mine']);
  });

  it("compares with the server's own form of what it last wrote, not with what it sent", async () => {
    rewriteOnStore(dashesToStars);
    const { document, current } = await opened({ text: '* milk' });
    act(() => current().setText('- milk\n- eggs'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(document.text).toBe('* milk\n* eggs');
    changeElsewhere(document, {});
    await advance(10_000);
    act(() => current().setText('- milk\n- eggs\n- jam'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('synced');
    expect(document.text).toBe('* milk\n* eggs\n* jam');
  });

  it('raises a conflict when the content changed elsewhere, and keeps the text for the user', async () => {
    const { document, current } = await opened();
    changeElsewhere(document, { text: 'theirs' });
    await advance(10_000);
    act(() => current().setText('mine'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current()).toMatchObject({ status: 'conflict', error: CONFLICT, text: 'mine' });
    expect(updates()).toEqual([]);
    // Typing on keeps the conflict and writes nothing.
    act(() => current().setText('mine!'));
    expect(current().status).toBe('conflict');
    await advance(SAVE_DEBOUNCE_MS);
    expect(updates()).toEqual([]);
    expect(await pendingWrite(document.id)).toMatchObject({ text: 'mine!', baseRevision: 2 });
  });

  it('goes "offline" without a network, keeps the entry, and sends it at the poll once back', async () => {
    const { document, current } = await opened();
    host.outline.failNext('documents.update', NETWORK_DOWN);
    act(() => current().setText('typed offline'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current()).toMatchObject({ status: 'offline', error: null });
    expect(await pendingWrite(document.id)).toMatchObject({ text: 'typed offline' });
    await advance(POLL_MS);
    expect(current().status).toBe('synced');
    expect(document.text).toBe('typed offline');
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('after a lost answer, finds its text on the server and does not write it again', async () => {
    const { document, current } = await opened();
    loseNextAnswer('documents.update');
    act(() => current().setText('sent once'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('offline');
    expect(document.text).toBe('sent once');
    await advance(POLL_MS);
    expect(current()).toMatchObject({ status: 'synced', error: null });
    expect(updates()).toEqual([{ title: 'Groceries', text: 'sent once' }]);
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('after a 502 in place of the answer, finds its text on the server and does not write it again', async () => {
    const { document, current } = await opened();
    loseNextAnswer('documents.update', 502);
    act(() => current().setText('landed before the proxy failed'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('error');
    expect(document.text).toBe('landed before the proxy failed');
    await advance(POLL_MS * 2);
    expect(current()).toMatchObject({ status: 'synced', error: null });
    expect(updates()).toEqual([{ title: 'Groceries', text: 'landed before the proxy failed' }]);
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('after a lost answer, writes again when the write never arrived', async () => {
    const { document, current } = await opened();
    host.outline.failNext('documents.update', NETWORK_DOWN);
    act(() => current().setText('second try'));
    await advance(SAVE_DEBOUNCE_MS);
    await advance(POLL_MS);
    expect(current().status).toBe('synced');
    expect(document.text).toBe('second try');
    expect(updates()).toEqual([
      { title: 'Groceries', text: 'second try' },
      { title: 'Groceries', text: 'second try' },
    ]);
  });

  it.each([
    ['writes again when nothing changed on the server', false, 'synced'],
    ['raises a conflict when the content changed there', true, 'conflict'],
  ])('on a 409 %s', async (_name, changed, status) => {
    const { document, current } = await opened();
    host.outline.failNext('documents.update', { status: 409, message: 'conflict' });
    if (changed) changeElsewhere(document, { text: 'theirs' });
    act(() => current().setText('mine'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe(status);
    expect(document.text).toBe(changed ? 'theirs' : 'mine');
  });

  // A 401 is a sign-in that expired and was renewed (by the host, or by the user signing in
  // again over the screen).
  it.each([500, 502, 503, 401])(
    'shows a %i as an error and sends the text again at the poll’s pace',
    async (status) => {
      const { document, current } = await opened();
      host.outline.failNext('documents.update', { status });
      act(() => current().setText('after the trouble'));
      await advance(SAVE_DEBOUNCE_MS);
      expect(current().status).toBe('error');
      await advance(POLL_MS * 2);
      expect(current()).toMatchObject({ status: 'synced', error: null });
      expect(document.text).toBe('after the trouble');
      expect(updates()).toHaveLength(2);
    },
  );

  it('reports any other failure as an error with its message, keeping the text', async () => {
    const { document, current } = await opened();
    host.outline.failNext('documents.update', { status: 403, message: 'Forbidden' });
    act(() => current().setText('refused'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('error');
    expect(current().error).toMatch(/HTTP 403/);
    expect(await pendingWrite(document.id)).toMatchObject({ text: 'refused' });
    expect(await act(() => current().flush())).toBe('saved');
    expect(document.text).toBe('refused');
  });
});

describe('a new note', () => {
  it('is created with the untitled title, told to its owner, and updated from then on', async () => {
    const onCreated = vi.fn();
    const { current } = mount({ collectionId: 'col-1', onCreated });
    expect(current()).toMatchObject({ status: 'synced', document: null });
    act(() => current().setText('first words'));
    expect(localStorage.length).toBe(0);
    await advance(SAVE_DEBOUNCE_MS);
    const created = host.outline.documents[0]!;
    expect(created).toMatchObject({
      title: 'Untitled',
      text: 'first words',
      collectionId: 'col-1',
    });
    expect(onCreated).toHaveBeenCalledTimes(1);
    expect(onCreated.mock.calls[0]![0]).toMatchObject({ id: created.id, title: 'Untitled' });
    expect(current().title).toBe('');
    expect(current().document?.id).toBe(created.id);
    expect(isClaimed(created.id)).toBe(true);

    // The server's title for the empty one is no change made elsewhere.
    await advance(REMOTE_QUIET_MS + POLL_MS);
    expect(fetchCount()).toBeGreaterThan(0);
    expect(current()).toMatchObject({ title: '', text: 'first words', sourceVersion: 0 });

    act(() => current().setText('first words, more'));
    expect(await pendingWrite(created.id)).toMatchObject({ text: 'first words, more' });
    await advance(SAVE_DEBOUNCE_MS);
    expect(updates()).toEqual([{ title: '', text: 'first words, more' }]);
  });

  it('needs a collection or a parent', async () => {
    const { current } = mount({});
    act(() => current().setText('nowhere'));
    expect(await act(() => current().flush())).toBe('error');
    expect(current()).toMatchObject({
      status: 'error',
      error: 'A note needs a collection. Pick one and try again.',
    });
  });

  it('reports a lost connection as an error until it has an id', async () => {
    const { current } = mount({ parentDocumentId: 'doc-parent' });
    host.outline.failNext('documents.create', NETWORK_DOWN);
    act(() => current().setTitle('Plans'));
    expect(await act(() => current().flush())).toBe('error');
    expect(current().status).toBe('error');
  });

  it('is not loaded again when its owner passes the id it was created as', async () => {
    const { current, rerender } = mount({ collectionId: 'col-1' });
    act(() => current().setText('x'));
    await act(() => current().flush());
    const id = current().document!.id;
    const before = fetchCount();
    rerender({ id, collectionId: 'col-1' });
    await settle();
    expect(fetchCount()).toBe(before);
    expect(current()).toMatchObject({ text: 'x', status: 'synced' });
  });
});

describe('flush, reload and overwrite', () => {
  it('flush writes at once and skips the pause between passes', async () => {
    const { current } = await opened();
    act(() => current().setText('one'));
    const release = host.outline.holdNext('documents.update');
    const first = current().flush();
    await settle();
    act(() => current().setText('two'));
    release();
    await settle();
    expect(await first).toBe('saved');
    expect(updates().map((update) => update.text)).toEqual(['one', 'two']);
  });

  it('reload drops the local text and removes the outbox entry, even when the fetch fails', async () => {
    const { document, current } = await opened();
    host.outline.failNext('documents.update', NETWORK_DOWN);
    act(() => current().setText('lost on purpose'));
    await advance(SAVE_DEBOUNCE_MS);
    host.outline.failNext('documents.info', NETWORK_DOWN);
    await act(() => current().reload());
    expect(await pendingWrite(document.id)).toBeNull();
    expect(current().status).toBe('error');

    await act(() => current().reload());
    expect(current()).toMatchObject({ text: document.text, status: 'synced', error: null });
    expect(current().sourceVersion).toBe(2);
    // Only the write that failed was ever tried.
    expect(updates()).toHaveLength(1);
    expect(document.text).toBe('# List\n\n- milk');
  });
});

describe('polling', () => {
  it('only refreshes the revision when the server holds the same title and body', async () => {
    const { document, current } = await opened();
    changeElsewhere(document, {});
    await advance(POLL_MS);
    expect(current().document?.revision).toBe(3);
    expect(current().sourceVersion).toBe(1);
    act(() => current().setText('mine'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('synced');
  });

  it('polls at once on a live nudge about documents, and not on one about collections', async () => {
    const { document, current } = await opened();
    changeElsewhere(document, { text: 'theirs' });
    act(() => announceNudge('collections'));
    await advance(1000);
    expect(fetchCount()).toBe(1);
    act(() => announceNudge('documents'));
    await advance(1000);
    expect(fetchCount()).toBe(2);
    expect(current()).toMatchObject({ text: 'theirs', status: 'synced' });
  });

  it('applies a change made elsewhere only once the last edit is 15 s old', async () => {
    const { document, current } = await opened();
    await advance(20_000);
    act(() => current().setText('mine'));
    await advance(SAVE_DEBOUNCE_MS);
    changeElsewhere(document, { text: 'theirs' });
    // The first poll comes 10 s after the edit, within the quiet period.
    await advance(POLL_MS - 20_000 - SAVE_DEBOUNCE_MS);
    expect(fetchCount()).toBe(3);
    expect(current().text).toBe('mine');
    expect(REMOTE_QUIET_MS).toBeGreaterThan(10_000);
    await advance(POLL_MS);
    expect(current()).toMatchObject({ text: 'theirs', status: 'synced', sourceVersion: 2 });
    expect((await cachedDocument(document.id))?.text).toBe('theirs');
  });

  it("takes the server's rewriting of its own write for no change, keeping the body as typed", async () => {
    rewriteOnStore(dashesToStars);
    const { document, current } = await opened({ text: '' });
    act(() => current().setText('- milk\n- eggs'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(document.text).toBe('* milk\n* eggs');
    await advance(REMOTE_QUIET_MS + POLL_MS);
    expect(current()).toMatchObject({ text: '- milk\n- eggs', sourceVersion: 1, status: 'synced' });
  });

  it('neither loops nor raises a conflict when the server damages what it was sent', async () => {
    // Outline writes every fence with three backticks, so a block holding a line of three
    // backticks comes back broken; nothing in the editor may answer that with another write.
    rewriteOnStore((text) => text.replace(/````/g, '```'));
    const { document, current } = await opened({ text: '' });
    act(() => current().setText('````\n```\n````'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(document.text).toBe('```\n```\n```');
    await advance(REMOTE_QUIET_MS + 4 * POLL_MS);
    expect(updates()).toHaveLength(1);
    expect(current()).toMatchObject({
      status: 'synced',
      sourceVersion: 1,
      text: '````\n```\n````',
    });
  });

  it('does not poll while text waits or a conflict is shown', async () => {
    const { document, current } = await opened();
    changeElsewhere(document, { text: 'theirs' });
    await advance(10_000);
    act(() => current().setText('mine'));
    await advance(SAVE_DEBOUNCE_MS);
    expect(current().status).toBe('conflict');
    const before = fetchCount();
    await advance(5 * POLL_MS);
    expect(fetchCount()).toBe(before);
  });

  it('backs off to one poll a minute while nothing changes, and not at all while hidden', async () => {
    const { current, rerender, document } = await opened();
    const polls = () => fetchCount() - 1;
    await advance(POLL_MS);
    await advance(POLL_MS);
    expect(polls()).toBe(2);
    await advance(POLL_MS);
    expect(polls()).toBe(2);
    await advance(POLL_MS);
    expect(polls()).toBe(3);
    rerender({ id: document.id, visible: false });
    await advance(5 * POLL_MS);
    expect(polls()).toBe(3);
    expect(current().status).toBe('synced');
  });
});

describe('ownership', () => {
  it('claims the note while it is open', async () => {
    const { document, unmount } = await opened();
    expect(isClaimed(document.id)).toBe(true);
    unmount();
    expect(isClaimed(document.id)).toBe(false);
  });
});

describe('closing', () => {
  it('leaves after 1.2 s while a save of an existing note is still under way', async () => {
    const { document, current } = await opened();
    act(() => current().setText('slow'));
    host.outline.holdNext('documents.update');
    const outcome = closeNote(current().flush, true);
    let done = false;
    void outcome.then(() => (done = true));
    await advance(1_199);
    expect(done).toBe(false);
    await advance(1);
    expect(await outcome).toBe('leave');
    expect(await pendingWrite(document.id)).toMatchObject({ text: 'slow' });
  });

  it('waits for the creation of a new note', async () => {
    const { current } = mount({ collectionId: 'col-1' });
    act(() => current().setText('new'));
    const release = host.outline.holdNext('documents.create');
    const outcome = closeNote(current().flush, false);
    let done = false;
    void outcome.then(() => (done = true));
    await advance(5_000);
    expect(done).toBe(false);
    release();
    await settle();
    expect(await outcome).toBe('leave');
  });

  it.each([
    ['a conflict', 'conflict'],
    ['a refusal', 'error'],
  ] as const)('asks after %s', async (_name, expected) => {
    const { document, current } = await opened();
    if (expected === 'conflict') {
      changeElsewhere(document, { text: 'theirs' });
      await advance(10_000);
    } else {
      host.outline.failNext('documents.update', { status: 500 });
    }
    act(() => current().setText('mine'));
    expect(await act(() => closeNote(current().flush, true))).toBe(expected);
  });

  it('leaves when the save ends offline: the text is in the outbox', async () => {
    const { current } = await opened();
    host.outline.failNext('documents.update', NETWORK_DOWN);
    act(() => current().setText('mine'));
    expect(await act(() => closeNote(current().flush, true))).toBe('leave');
  });
});
