// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import hostNetworkErrors from '../../host/network-errors.json';

type Client = typeof import('./outline');
type Errors = typeof import('./errors');

// The host side of the bridge: answers each tarn_api call with the next queued answer.
const invoke = vi.fn<(name: string, args: { path: string; body: unknown }) => Promise<unknown>>();
let client: Client;
let errors: Errors;

beforeAll(async () => {
  vi.resetModules();
  vi.stubGlobal('__TARN__', { core: { invoke } });
  client = await import('./outline');
  errors = await import('./errors');
});

afterAll(() => {
  vi.unstubAllGlobals();
});

beforeEach(() => {
  invoke.mockReset();
});

function answer(status: number, body: unknown) {
  invoke.mockResolvedValueOnce({ status, body });
}

function sent() {
  expect(invoke).toHaveBeenCalledTimes(1);
  const [name, args] = invoke.mock.calls[0] ?? [];
  expect(name).toBe('tarn_api');
  return args as { path: string; body: Record<string, unknown> };
}

describe('requests', () => {
  it.each<[string, (c: Client) => Promise<unknown>, string, Record<string, unknown>]>([
    ['fetchCurrentUser', (c) => c.fetchCurrentUser(), 'auth.info', {}],
    ['listCollections', (c) => c.listCollections(), 'collections.list', { limit: 100 }],
    [
      'createCollection with every member',
      (c) => c.createCollection({ name: 'Tarn', permission: 'read', icon: '🗒️', color: '#0EA79A' }),
      'collections.create',
      { name: 'Tarn', permission: 'read', icon: '🗒️', color: '#0EA79A' },
    ],
    [
      'createCollection without a permission',
      (c) => c.createCollection({ name: 'Tarn' }),
      'collections.create',
      { name: 'Tarn', permission: null },
    ],
    [
      'fetchCollectionStructure',
      (c) => c.fetchCollectionStructure('c1'),
      'collections.documents',
      { id: 'c1' },
    ],
    ['deleteCollection', (c) => c.deleteCollection('c1'), 'collections.delete', { id: 'c1' }],
    [
      'listCollectionMembers',
      (c) => c.listCollectionMembers('c1'),
      'collections.memberships',
      { id: 'c1', limit: 100 },
    ],
    [
      'listDocuments with defaults',
      (c) => c.listDocuments(),
      'documents.list',
      { sort: 'updatedAt', direction: 'DESC', offset: 0, limit: 25 },
    ],
    [
      'listDocuments of a collection, next page',
      (c) => c.listDocuments({ collectionId: 'c1', offset: 25, limit: 10 }),
      'documents.list',
      { collectionId: 'c1', sort: 'updatedAt', direction: 'DESC', offset: 25, limit: 10 },
    ],
    [
      'searchDocuments',
      (c) => c.searchDocuments({ query: 'milk' }),
      'documents.search',
      { query: 'milk', offset: 0, limit: 25 },
    ],
    [
      'searchDocuments in a collection',
      (c) => c.searchDocuments({ query: 'milk', collectionId: 'c1', offset: 3, limit: 5 }),
      'documents.search',
      { query: 'milk', collectionId: 'c1', offset: 3, limit: 5 },
    ],
    [
      'listSharedWithMe',
      (c) => c.listSharedWithMe(),
      'userMemberships.list',
      { offset: 0, limit: 25 },
    ],
    ['fetchDocumentById', (c) => c.fetchDocumentById('d1'), 'documents.info', { id: 'd1' }],
    [
      'updateDocumentById with text',
      (c) => c.updateDocumentById('d1', { text: '- [ ] a' }),
      'documents.update',
      { id: 'd1', text: '- [ ] a' },
    ],
    [
      'updateDocumentById with title and text',
      (c) => c.updateDocumentById('d1', { title: 'T', text: '' }),
      'documents.update',
      { id: 'd1', title: 'T', text: '' },
    ],
    [
      'updateDocumentById over a revision',
      (c) => c.updateDocumentById('d1', { text: 'x', lastRevision: 7 }),
      'documents.update',
      { id: 'd1', text: 'x', lastRevision: 7 },
    ],
    [
      'createDocument in a collection',
      (c) => c.createDocument({ title: 'T', text: 'x', collectionId: 'c1' }),
      'documents.create',
      { title: 'T', text: 'x', collectionId: 'c1', publish: true },
    ],
    [
      'createDocument with a null parent',
      (c) =>
        c.createDocument({ title: 'T', text: 'x', collectionId: 'c1', parentDocumentId: null }),
      'documents.create',
      { title: 'T', text: 'x', collectionId: 'c1', parentDocumentId: null, publish: true },
    ],
    ['deleteDocument', (c) => c.deleteDocument('d1'), 'documents.delete', { id: 'd1' }],
    [
      'listDocumentMembers',
      (c) => c.listDocumentMembers('d1'),
      'documents.memberships',
      { id: 'd1' },
    ],
    ['searchUsers', (c) => c.searchUsers('ad'), 'users.list', { query: 'ad', limit: 10 }],
    [
      'createAttachment',
      (c) =>
        c.createAttachment({ name: 'a.png', contentType: 'image/png', size: 3, documentId: 'd1' }),
      'attachments.create',
      {
        name: 'a.png',
        contentType: 'image/png',
        size: 3,
        documentId: 'd1',
        preset: 'documentAttachment',
      },
    ],
  ])('%s sends %s with exactly its body', async (_, operation, method, body) => {
    answer(200, { data: null });
    await operation(client);
    const request = sent();
    expect(request.path).toBe(method);
    expect(request.body).toStrictEqual(body);
    expect(Object.keys(request.body)).toEqual(Object.keys(body));
  });
});

describe('results', () => {
  const user = { id: 'u1', name: 'Ada', email: 'ada@example.com' };
  const doc = { id: 'd1', title: 'T', text: 'x', revision: 4, updatedAt: '2025-01-01T00:00:00Z' };

  it.each<[string, (c: Client) => Promise<unknown>, number, unknown, unknown]>([
    [
      'fetchCurrentUser: the user',
      (c) => c.fetchCurrentUser(),
      200,
      { data: { user, team: {} } },
      user,
    ],
    ['fetchCurrentUser: null on 204', (c) => c.fetchCurrentUser(), 204, null, null],
    ['fetchCurrentUser: null without a user', (c) => c.fetchCurrentUser(), 200, { data: {} }, null],
    [
      'listCollections: abilities merged',
      (c) => c.listCollections(),
      200,
      {
        data: [
          { id: 'c1', name: 'A' },
          { id: 'c2', name: 'B' },
        ],
        policies: [{ id: 'c1', abilities: { update: true, delete: false } }],
      },
      [
        { id: 'c1', name: 'A', canManage: true, canDelete: false },
        { id: 'c2', name: 'B', canManage: true, canDelete: true },
      ],
    ],
    [
      'listCollections: no policies, everything allowed',
      (c) => c.listCollections(),
      200,
      { data: [{ id: 'c1', name: 'A' }] },
      [{ id: 'c1', name: 'A', canManage: true, canDelete: true }],
    ],
    [
      'listCollections: the text "true" does not grant',
      (c) => c.listCollections(),
      200,
      {
        data: [{ id: 'c1', name: 'A' }],
        policies: [{ id: 'c1', abilities: { update: 'true', delete: true } }],
      },
      [{ id: 'c1', name: 'A', canManage: false, canDelete: true }],
    ],
    ['listCollections: empty without data', (c) => c.listCollections(), 200, {}, []],
    [
      'createCollection: abilities merged',
      (c) => c.createCollection({ name: 'Tarn' }),
      200,
      {
        data: { id: 'c1', name: 'Tarn' },
        policies: [{ id: 'c1', abilities: { update: true, delete: true } }],
      },
      { id: 'c1', name: 'Tarn', canManage: true, canDelete: true },
    ],
    [
      'fetchCollectionStructure: empty without data',
      (c) => c.fetchCollectionStructure('c1'),
      200,
      {},
      [],
    ],
    [
      'listCollectionMembers: both lists',
      (c) => c.listCollectionMembers('c1'),
      200,
      { data: { memberships: [{ userId: 'u1', permission: 'read' }], users: [user] } },
      { memberships: [{ userId: 'u1', permission: 'read' }], users: [user] },
    ],
    [
      'listCollectionMembers: empty lists',
      (c) => c.listCollectionMembers('c1'),
      200,
      { data: {} },
      { memberships: [], users: [] },
    ],
    [
      'listDocumentMembers: empty lists without data',
      (c) => c.listDocumentMembers('d1'),
      200,
      {},
      { memberships: [], users: [] },
    ],
    ['listDocuments: the data', (c) => c.listDocuments(), 200, { data: [doc] }, [doc]],
    ['listDocuments: empty without data', (c) => c.listDocuments(), 200, {}, []],
    [
      'searchDocuments: the hits',
      (c) => c.searchDocuments({ query: 'x' }),
      200,
      { data: [{ document: doc, context: '<b>x</b>' }] },
      [{ document: doc, context: '<b>x</b>' }],
    ],
    [
      'listSharedWithMe: the documents',
      (c) => c.listSharedWithMe(),
      200,
      { data: { memberships: [], documents: [doc] } },
      [doc],
    ],
    [
      'listSharedWithMe: empty without documents',
      (c) => c.listSharedWithMe(),
      200,
      { data: { memberships: [] } },
      [],
    ],
    [
      'fetchDocumentById: the document',
      (c) => c.fetchDocumentById('d1'),
      200,
      { data: doc, policies: [] },
      doc,
    ],
    [
      'updateDocumentById: the document',
      (c) => c.updateDocumentById('d1', { text: 'x' }),
      200,
      { data: doc },
      doc,
    ],
    [
      'deleteDocument: the data as it came',
      (c) => c.deleteDocument('d1'),
      200,
      { success: true },
      undefined,
    ],
    ['searchUsers: the users', (c) => c.searchUsers('ad'), 200, { data: [user] }, [user]],
  ])('%s', async (_, operation, status, body, expected) => {
    answer(status, body);
    await expect(operation(client)).resolves.toEqual(expected);
  });
});

describe('failures', () => {
  it('401 fails with UnauthorizedError', async () => {
    answer(401, null);
    await expect(client.fetchDocumentById('d1')).rejects.toBeInstanceOf(errors.UnauthorizedError);
  });

  it('500 with a message fails with that message', async () => {
    answer(500, { ok: false, error: 'internal_error', message: 'boom' });
    await expect(client.updateDocumentById('d1', { text: 'x' })).rejects.toThrow(
      'Outline documents.update failed (HTTP 500): boom',
    );
  });

  it('403 from collections.create carries its status', async () => {
    answer(403, { ok: false, error: 'authorization_error', message: 'Authorization error' });
    const failure = await client.createCollection({ name: 'Tarn' }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(errors.OutlineHttpError);
    expect((failure as InstanceType<Errors['OutlineHttpError']>).status).toBe(403);
  });

  it.each(hostNetworkErrors.failures.map((entry) => [entry.failure, entry.example]))(
    'a host rejection for %s becomes a NetworkError',
    async (_, text) => {
      invoke.mockRejectedValueOnce(text);
      const failure = await client.fetchDocumentById('d1').catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(errors.NetworkError);
      expect((failure as Error).cause).toBe(text);
    },
  );

  it.each([
    'Non autenticato.',
    'Token endpoint 400 Bad Request: invalid_request',
    'Sessione scaduta: nessun refresh token.',
  ])('the host text %j stays what it is', async (text) => {
    invoke.mockRejectedValueOnce(text);
    const failure = await client.fetchCurrentUser().catch((e: unknown) => e);
    expect(failure).not.toBeInstanceOf(errors.NetworkError);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(text);
  });

  it('exposes the page size of list calls', () => {
    expect(client.PAGE_SIZE).toBe(25);
  });
});
