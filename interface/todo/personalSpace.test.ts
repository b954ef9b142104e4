import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OutlineHttpError } from '../foundation/errors';
import { NETWORK_DOWN } from '../foundation/testSupport/fakeHost';
import { t } from '../foundation/text';
import { initialTodoText } from './initialTodo';
import {
  PERSONAL_COLLECTION_NAME,
  SPACE_KEY_PREFIX,
  forgetPersonalSpace,
  isDocumentGone,
  isTodoTitle,
  resolvePersonalSpace,
  storedPersonalSpace,
} from './personalSpace';

const host = await vi.hoisted(async () =>
  (await import('../foundation/testSupport/fakeHost')).installFakeHost(),
);

const ada = { id: 'user-ada', name: 'Ada', email: 'ada@example.com' };
const KEY = SPACE_KEY_PREFIX + ada.id;

const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null') as unknown;
const created = (method: string) =>
  host.outline.calls.filter((call) => call.method === method).map((call) => call.body);

beforeEach(() => {
  host.reset();
  localStorage.clear();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('a stored record', () => {
  it('is used without asking the server', async () => {
    localStorage.setItem(KEY, JSON.stringify({ collectionId: 'c1', todoDocId: 'd1' }));
    await expect(resolvePersonalSpace(ada)).resolves.toEqual({
      collectionId: 'c1',
      todoDocId: 'd1',
    });
    expect(host.outline.calls).toEqual([]);
  });

  it.each([
    ['without a document', { collectionId: 'c1' }],
    ['with an empty collection', { collectionId: '', todoDocId: 'd1' }],
    ['with a number for an id', { collectionId: 'c1', todoDocId: 7 }],
    ['that is not an object', 'c1'],
  ])('%s does not count', async (_, record) => {
    localStorage.setItem(KEY, JSON.stringify(record));
    const space = await resolvePersonalSpace(ada);
    expect(space.todoDocId).toMatch(/^doc-/);
    expect(host.outline.methods()).toContain('collections.list');
  });

  it('that is not JSON does not count', async () => {
    localStorage.setItem(KEY, '{not json');
    expect(storedPersonalSpace(ada.id)).toBeNull();
  });

  it('of another user is neither used nor touched', async () => {
    localStorage.setItem(
      SPACE_KEY_PREFIX + 'user-bob',
      JSON.stringify({ collectionId: 'cb', todoDocId: 'db' }),
    );
    const space = await resolvePersonalSpace(ada);
    expect(space.collectionId).not.toBe('cb');
    forgetPersonalSpace(ada.id);
    expect(storedPersonalSpace('user-bob')).toEqual({ collectionId: 'cb', todoDocId: 'db' });
  });
});

describe('a first resolution', () => {
  it('creates the private collection and the to-do document with its initial text, and remembers them', async () => {
    const space = await resolvePersonalSpace(ada);
    expect(created('collections.create')).toEqual([
      { name: PERSONAL_COLLECTION_NAME, permission: null },
    ]);
    expect(created('documents.create')).toEqual([
      {
        title: t('todo.documentTitle'),
        text: initialTodoText({
          current: t('todo.currentSection'),
          completed: t('todo.completedSection'),
        }),
        collectionId: space.collectionId,
        publish: true,
      },
    ]);
    expect(stored()).toEqual(space);
    expect(host.outline.document(space.todoDocId)?.collectionId).toBe(space.collectionId);
  });

  it('lists the collections and the newest hundred documents of the personal one', async () => {
    const tarn = host.outline.addCollection({ name: 'Tarn' });
    await resolvePersonalSpace(ada);
    expect(host.outline.calls.slice(0, 2)).toEqual([
      { method: 'collections.list', body: { limit: 100 } },
      {
        method: 'documents.list',
        body: {
          collectionId: tarn.id,
          sort: 'updatedAt',
          direction: 'DESC',
          offset: 0,
          limit: 100,
        },
      },
    ]);
  });

  it('finds the to-do document in either language, whatever its case and spaces, newest first', async () => {
    const tarn = host.outline.addCollection({ name: 'Tarn' });
    host.outline.addDocument({ title: 'Shopping', collectionId: tarn.id });
    host.outline.addDocument({ title: ' tasks ', collectionId: tarn.id });
    const newest = host.outline.addDocument({ title: 'ATTIVITÀ', collectionId: tarn.id });
    host.outline.addDocument({ title: 'Notes', collectionId: tarn.id });
    await expect(resolvePersonalSpace(ada)).resolves.toEqual({
      collectionId: tarn.id,
      todoDocId: newest.id,
    });
    expect(created('documents.create')).toEqual([]);
  });

  it.each([
    ['"tarn" in another case', { name: 'tarn' }],
    ['a "Tarn" open to the team', { name: 'Tarn', permission: 'read' }],
    ['a private "Tarn" the user may not delete', { name: 'Tarn', canDelete: false }],
  ])('does not take %s for the personal collection', async (_, collection) => {
    const other = host.outline.addCollection(collection);
    const space = await resolvePersonalSpace(ada);
    expect(space.collectionId).not.toBe(other.id);
    expect(created('collections.create')).toHaveLength(1);
  });

  it('takes the first private "Tarn" the user may delete', async () => {
    host.outline.addCollection({ name: 'Tarn', canDelete: false });
    const own = host.outline.addCollection({ name: 'Tarn', canDelete: true });
    host.outline.addCollection({ name: 'Tarn' });
    expect((await resolvePersonalSpace(ada)).collectionId).toBe(own.id);
  });
});

describe('the configured document', () => {
  it("is the to-do document when it is the user's own, and the collection is still found or made", async () => {
    const configured = host.outline.addDocument({ title: 'Shared list' });
    host.config.todoDocId = configured.id;
    const space = await resolvePersonalSpace(ada);
    expect(space.todoDocId).toBe(configured.id);
    expect(space.collectionId).toMatch(/^col-/);
    expect(created('documents.create')).toEqual([]);
    expect(stored()).toEqual(space);
  });

  it.each([
    ['created by someone else', { createdBy: { id: 'user-bob' } }],
    ['in the trash', { deletedAt: '2026-01-02T00:00:00Z' }],
  ])('is skipped when %s', async (_, change) => {
    const configured = host.outline.addDocument({ title: 'Tasks', ...change });
    host.config.todoDocId = configured.id;
    const space = await resolvePersonalSpace(ada);
    expect(space.todoDocId).not.toBe(configured.id);
    expect(created('documents.create')).toHaveLength(1);
  });

  it.each([
    ['missing', { status: 404 }],
    ['unreadable', { status: 403 }],
    ['out of reach', NETWORK_DOWN],
  ])('is skipped when %s', async (_, fault) => {
    host.config.todoDocId = 'doc-configured';
    host.outline.failNext('documents.info', fault);
    const space = await resolvePersonalSpace(ada);
    expect(space.todoDocId).toMatch(/^doc-/);
    expect(host.outline.methods()[0]).toBe('documents.info');
  });
});

describe('when collections may not be created', () => {
  beforeEach(() => {
    host.outline.failNext('collections.create', { status: 403, message: 'Forbidden' });
  });

  it('falls back to the first private collection the user may delete', async () => {
    host.outline.addCollection({ name: 'Team', permission: 'read_write' });
    host.outline.addCollection({ name: 'Guest', canDelete: false });
    const mine = host.outline.addCollection({ name: 'Mine' });
    const space = await resolvePersonalSpace(ada);
    expect(space.collectionId).toBe(mine.id);
    expect(host.outline.document(space.todoDocId)?.collectionId).toBe(mine.id);
  });

  it('uses the configured document without a collection and remembers nothing', async () => {
    const configured = host.outline.addDocument({ title: 'Tasks' });
    host.config.todoDocId = configured.id;
    await expect(resolvePersonalSpace(ada)).resolves.toEqual({
      collectionId: null,
      todoDocId: configured.id,
    });
    expect(stored()).toBeNull();
  });

  it('fails with the explanation when there is nowhere to keep the list', async () => {
    await expect(resolvePersonalSpace(ada)).rejects.toThrow(t('space.scope'));
    expect(stored()).toBeNull();
  });
});

describe('failures', () => {
  it.each([
    [
      'listing the collections',
      'collections.list',
      { status: 500, message: 'Database down' },
      'Database down',
    ],
    [
      'creating the collection',
      'collections.create',
      { status: 400, message: 'Name taken' },
      'Name taken',
    ],
    ['listing the documents', 'documents.list', NETWORK_DOWN, t('network.lost')],
    ['creating the document', 'documents.create', { status: 500, message: 'Boom' }, 'Boom'],
  ])('of %s end the resolution with the message', async (_, method, fault, message) => {
    host.outline.failNext(method, fault);
    await expect(resolvePersonalSpace(ada)).rejects.toThrow(message);
    expect(stored()).toBeNull();
  });

  it('to remember the result are ignored', async () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    const space = await resolvePersonalSpace(ada);
    expect(space.todoDocId).toMatch(/^doc-/);
  });

  it('to read the device storage count as no record', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    expect(storedPersonalSpace(ada.id)).toBeNull();
  });
});

describe('forgetPersonalSpace', () => {
  it('removes the record, and ignores a storage that fails', () => {
    localStorage.setItem(KEY, JSON.stringify({ collectionId: 'c1', todoDocId: 'd1' }));
    forgetPersonalSpace(ada.id);
    expect(localStorage.getItem(KEY)).toBeNull();
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    expect(() => forgetPersonalSpace(ada.id)).not.toThrow();
  });
});

describe('isDocumentGone', () => {
  it.each<[string, unknown, boolean]>([
    ['a 404', new OutlineHttpError('documents.info', 404), true],
    ['a 403', new OutlineHttpError('documents.info', 403), true],
    ['a 500', new OutlineHttpError('documents.info', 500), false],
    ['another failure', new Error('Non autenticato.'), false],
    ['a document in the trash', { id: 'd1', deletedAt: '2026-01-02T00:00:00Z' }, true],
    ['a live document', { id: 'd1', deletedAt: null }, false],
    ['nothing', null, false],
  ])('%s: %s', (_, outcome, gone) => {
    expect(isDocumentGone(outcome)).toBe(gone);
  });
});

describe('isTodoTitle', () => {
  it.each([
    ['Tasks', true],
    [' tasks ', true],
    ['Attività', true],
    ['ATTIVITÀ', true],
    ['Task', false],
    ['', false],
  ])('%j: %s', (title, matches) => {
    expect(isTodoTitle(title)).toBe(matches);
  });
});
