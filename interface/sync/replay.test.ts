import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NETWORK_DOWN } from '../foundation/testSupport/fakeHost';
import { outboxEntry } from '../foundation/testSupport/outbox';
import { MAX_CONFLICT_ROUNDS } from '../todo/todoBase';
import { claimDocument } from './claims';
import { cachedDocument, pendingWrite, queueWrite, type OutboxEntry } from './offlineStore';
import { syncNow } from './replay';
import { syncState } from './syncState';

const host = await vi.hoisted(async () =>
  (await import('../foundation/testSupport/fakeHost')).installFakeHost(),
);

// A to-do write built on the copy the documents below start with (revision 2, text "old").
function entry(documentId: string, queuedAt: number, change: Partial<OutboxEntry> = {}) {
  return outboxEntry(documentId, {
    text: `text of ${documentId}`,
    baseRevision: 2,
    baseText: 'old',
    queuedAt,
    ...change,
  });
}

// Three documents on Outline, each with an unsent write, A the oldest.
async function threeWaiting() {
  const add = (title: string) =>
    host.outline.addDocument({ title, text: 'old', collectionId: 'col-1' });
  const documents = [add('A'), add('B'), add('C')] as const;
  for (const [index, document] of documents.entries())
    await queueWrite(entry(document.id, index + 1));
  return documents;
}

const updated = () =>
  host.outline.calls
    .filter((call) => call.method === 'documents.update')
    .map((call) => call.body.id);

beforeEach(() => {
  host.reset();
  localStorage.clear();
});

afterEach(async () => {
  localStorage.clear();
  await syncNow();
});

describe('syncNow', () => {
  it('sends every waiting write, oldest first, and empties the outbox', async () => {
    const [a, b, c] = await threeWaiting();
    await syncNow();
    expect(updated()).toEqual([a.id, b.id, c.id]);
    expect(host.outline.document(b.id)?.text).toBe(`text of ${b.id}`);
    expect(await pendingWrite(b.id)).toBeNull();
    expect(syncState()).toEqual({ pending: 0, stuck: 0 });
  });

  it('stores the answer as the device copy', async () => {
    const [a] = await threeWaiting();
    await syncNow();
    expect(await cachedDocument(a.id)).toEqual({
      id: a.id,
      title: 'A',
      text: `text of ${a.id}`,
      revision: 3,
      updatedAt: host.outline.document(a.id)?.updatedAt,
      collectionId: 'col-1',
    });
  });

  it('leaves the title out of a to-do write and sends the title of a note write', async () => {
    const note = host.outline.addDocument({ title: 'Old title' });
    const todo = host.outline.addDocument({ title: 'Tasks' });
    await queueWrite(entry(note.id, 1, { title: 'New title', baseRevision: null }));
    await queueWrite(entry(todo.id, 2));
    await syncNow();
    const bodies = host.outline.calls.filter((call) => call.method === 'documents.update');
    expect(bodies.map((call) => call.body)).toEqual([
      { id: note.id, title: 'New title', text: `text of ${note.id}` },
      { id: todo.id, text: `text of ${todo.id}`, lastRevision: 2 },
    ]);
  });

  it('passes by a document open in an editor', async () => {
    const [a, b, c] = await threeWaiting();
    const release = claimDocument(b.id);
    await syncNow();
    release();
    expect(updated()).toEqual([a.id, c.id]);
    expect(await pendingWrite(b.id)).not.toBeNull();
    expect(syncState()).toEqual({ pending: 1, stuck: 0 });
  });

  it('stops at a network failure and charges no attempt', async () => {
    await threeWaiting();
    host.outline.failNext('documents.update', NETWORK_DOWN);
    await syncNow();
    expect(updated()).toHaveLength(1);
    const left = await Promise.all(
      host.outline.documents.map((document) => pendingWrite(document.id)),
    );
    expect(left.map((waiting) => waiting?.attempts)).toEqual([0, 0, 0]);
    expect(syncState()).toEqual({ pending: 3, stuck: 0 });
  });

  it('counts an attempt for any other failure and goes on with the next entry', async () => {
    const [a, b] = await threeWaiting();
    host.outline.failNext('documents.update', { status: 500, message: 'Boom' });
    await syncNow();
    expect(updated()).toEqual([a.id, b.id, expect.any(String)]);
    const failed = await pendingWrite(a.id);
    expect(failed).toMatchObject({ attempts: 1, queuedAt: 1, text: `text of ${a.id}` });
    expect(failed?.lastError).toContain('HTTP 500');
    expect(failed?.lastError).toContain('Boom');
  });

  it('leaves a note entry whose document moved on untouched, so later checks keep trying', async () => {
    const document = host.outline.addDocument({ title: 'Note', revision: 7 });
    await queueWrite(entry(document.id, 1, { title: 'Note', baseRevision: 5 }));
    await syncNow();
    expect(updated()).toEqual([]);
    expect(await pendingWrite(document.id)).toMatchObject({ attempts: 0 });
    expect(syncState().pending).toBeGreaterThan(syncState().stuck);
  });

  it('sends a note entry whose revision still matches', async () => {
    const document = host.outline.addDocument({ title: 'Note', revision: 7 });
    await queueWrite(entry(document.id, 1, { title: 'Note', baseRevision: 7 }));
    await syncNow();
    expect(host.outline.methods()).toEqual(['documents.info', 'documents.update']);
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('makes an entry stuck after five failures; only a forced run retries it', async () => {
    const document = host.outline.addDocument({ title: 'Note' });
    await queueWrite(entry(document.id, 1));
    host.outline.failNext('documents.update', { status: 500 }, 6);
    for (let run = 0; run < 5; run++) await syncNow();
    expect(syncState()).toEqual({ pending: 1, stuck: 1 });

    await syncNow();
    expect(updated()).toHaveLength(5);

    await syncNow({ force: true });
    expect(updated()).toHaveLength(6);
    expect(await pendingWrite(document.id)).toMatchObject({ attempts: 1 });
    expect(syncState()).toEqual({ pending: 1, stuck: 0 });

    await syncNow();
    expect(await pendingWrite(document.id)).toBeNull();
  });

  it('hands a call during a run the run in progress, without applying its force', async () => {
    const document = host.outline.addDocument({ title: 'Stuck' });
    await queueWrite(entry(document.id, 1, { attempts: 5 }));
    const other = host.outline.addDocument({ title: 'Other' });
    await queueWrite(entry(other.id, 2));
    const release = host.outline.holdNext('documents.update');
    const first = syncNow();
    const forced = syncNow({ force: true });
    expect(forced).toBe(first);
    release();
    await forced;
    expect(updated()).toEqual([other.id]);
    expect(await pendingWrite(document.id)).toMatchObject({ attempts: 5 });
  });

  it.each([
    ['fails', true],
    ['arrives', false],
  ])('keeps a newer write stored when the older one on the way %s', async (_, fails) => {
    const document = host.outline.addDocument({ title: 'Note' });
    await queueWrite(entry(document.id, 1, { text: 'older' }));
    const release = host.outline.holdNext('documents.update');
    const run = syncNow();
    await vi.waitFor(() => expect(updated()).toHaveLength(1));
    await queueWrite(entry(document.id, 2, { text: 'newer' }));
    if (fails) host.outline.failNext('documents.update', { status: 500 });
    release();
    await run;
    expect(await pendingWrite(document.id)).toMatchObject({ text: 'newer', attempts: 0 });
    expect(syncState()).toEqual({ pending: 1, stuck: 0 });
  });

  it('does not bring back entries erased while the run was going', async () => {
    const [a] = await threeWaiting();
    const release = host.outline.holdNext('documents.update');
    const run = syncNow();
    await vi.waitFor(() => expect(updated()).toHaveLength(1));
    localStorage.clear();
    host.signedIn = false;
    release();
    await run;
    expect(updated()).toEqual([a.id]);
    expect(localStorage.length).toBe(0);
    expect(syncState()).toEqual({ pending: 0, stuck: 0 });
  });
});

describe('syncNow with a to-do write whose document moved on', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  /** Runs the replay to its end, letting its waits between conflicts pass. */
  async function replayed() {
    const run = syncNow();
    await vi.runAllTimersAsync();
    await run;
  }

  const revisionsSent = () =>
    host.outline.calls
      .filter((call) => call.method === 'documents.update')
      .map((call) => call.body.lastRevision);

  const todo = (text = 'old') => host.outline.addDocument({ title: 'Tasks', text });

  it('merges the entry into the newer copy and writes that over it', async () => {
    const document = todo();
    await queueWrite(entry(document.id, 1, { text: 'old\ndesktop' }));
    host.outline.editElsewhere(document.id, (text) => `${text}\nphone`);
    await replayed();
    expect(revisionsSent()).toEqual([2, 3]);
    expect(host.outline.document(document.id)?.text).toBe('old\ndesktop\nphone');
    expect(await pendingWrite(document.id)).toBeNull();
    expect(await cachedDocument(document.id)).toMatchObject({
      text: 'old\ndesktop\nphone',
      revision: 4,
    });
  });

  it('takes the server rewriting of its own last write as no change', async () => {
    const document = todo('## Current\n\n- [ ] a');
    await queueWrite(
      entry(document.id, 1, {
        text: '## Current\n- [ ] a\n- [ ] desktop\n',
        baseText: '## Current\n\n- [ ] a',
        baseSentText: '## Current\n- [ ] a\n',
      }),
    );
    host.outline.editElsewhere(document.id, (text) => `${text}\n- [ ] phone`);
    await replayed();
    expect(host.outline.document(document.id)?.text).toBe(
      '## Current\n\n- [ ] a\n- [ ] desktop\n- [ ] phone',
    );
  });

  it('merges an entry stored without its base into the server copy instead of over it', async () => {
    const document = todo('- [ ] a\n- [ ] phone');
    await queueWrite(outboxEntry(document.id, { text: '- [x] a\n- [ ] desktop' }));
    await replayed();
    expect(host.outline.methods()).toEqual(['documents.info', 'documents.update']);
    expect(revisionsSent()).toEqual([2]);
    expect(host.outline.document(document.id)?.text).toBe(
      '- [x] a\n- [ ] desktop\n- [ ] a\n- [ ] phone',
    );
  });

  it('clears an entry whose changes the server has already, without writing', async () => {
    const document = todo();
    await queueWrite(entry(document.id, 1, { text: 'old\ndesktop' }));
    host.outline.editElsewhere(document.id, (text) => `${text}\ndesktop`);
    await replayed();
    expect(revisionsSent()).toEqual([2]);
    expect(await pendingWrite(document.id)).toBeNull();
    expect(syncState()).toEqual({ pending: 0, stuck: 0 });
  });

  it('counts an attempt when the document keeps moving on', async () => {
    const document = todo();
    await queueWrite(entry(document.id, 1, { text: 'old\ndesktop' }));
    const answer = host.outline.answer.bind(host.outline);
    host.outline.answer = async (method, body) => {
      if (method === 'documents.update') {
        host.outline.editElsewhere(document.id, (text) => `${text}\nelsewhere`);
      }
      return answer(method, body);
    };
    await replayed();
    expect(revisionsSent()).toHaveLength(MAX_CONFLICT_ROUNDS + 1);
    const left = await pendingWrite(document.id);
    expect(left).toMatchObject({ text: 'old\ndesktop', attempts: 1, baseRevision: 2 });
    expect(left?.lastError).toContain('HTTP 409');
  });

  it('stops merging when the open list takes the entry over meanwhile', async () => {
    const document = todo();
    await queueWrite(entry(document.id, 1, { text: 'old\ndesktop' }));
    host.outline.editElsewhere(document.id, (text) => `${text}\nphone`);
    const run = syncNow();
    await vi.waitFor(() => expect(revisionsSent()).toHaveLength(1));
    await queueWrite(entry(document.id, 2, { text: 'newer', baseRevision: 3 }));
    await vi.runAllTimersAsync();
    await run;
    expect(revisionsSent()).toEqual([2]);
    expect(await pendingWrite(document.id)).toMatchObject({ text: 'newer' });
  });
});
