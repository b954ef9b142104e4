// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

type Client = typeof import('./backend');
type Errors = typeof import('./errors');

// The host side of the bridge: answers each tarn_backend call with the next queued answer.
const invoke =
  vi.fn<
    (name: string, args: { path: string; method: string; body: unknown }) => Promise<unknown>
  >();
let client: Client;
let errors: Errors;

beforeAll(async () => {
  vi.resetModules();
  vi.stubGlobal('__TARN__', { core: { invoke } });
  vi.stubGlobal('__TARN_CONFIG__', {
    outlineUrl: 'http://outline.test',
    richApiUrl: 'https://backend.test/',
    todoDocId: '',
  });
  client = await import('./backend');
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

const SHARE = { id: 's1', documentId: 'd1', published: false, url: 'https://outline.test/s/s1' };

describe('requests', () => {
  it.each<[string, (c: Client) => Promise<unknown>, string, Record<string, unknown>, unknown]>([
    ['fetchShare', (c) => c.fetchShare('d1'), 'shares/info', { documentId: 'd1' }, SHARE],
    ['createShare', (c) => c.createShare('d1'), 'shares/create', { documentId: 'd1' }, SHARE],
    [
      'updateShare',
      (c) => c.updateShare('d1', 's1', true),
      'shares/update',
      { documentId: 'd1', shareId: 's1', published: true },
      SHARE,
    ],
    [
      'revokeShare',
      (c) => c.revokeShare('d1', 's1'),
      'shares/revoke',
      { documentId: 'd1', shareId: 's1' },
      undefined,
    ],
    [
      'addMember',
      (c) => c.addMember('d1', 'u1', 'read'),
      'members/add',
      { documentId: 'd1', userId: 'u1', permission: 'read' },
      undefined,
    ],
    [
      'removeMember',
      (c) => c.removeMember('d1', 'u1'),
      'members/remove',
      { documentId: 'd1', userId: 'u1' },
      undefined,
    ],
    [
      'addCollectionMember',
      (c) => c.addCollectionMember('c1', 'u1', 'read_write'),
      'collections/members/add',
      { collectionId: 'c1', userId: 'u1', permission: 'read_write' },
      undefined,
    ],
    [
      'removeCollectionMember',
      (c) => c.removeCollectionMember('c1', 'u1'),
      'collections/members/remove',
      { collectionId: 'c1', userId: 'u1' },
      undefined,
    ],
  ])('%s posts to %s', async (_, operation, route, body, result) => {
    answer(200, { share: SHARE, success: true });
    await expect(operation(client)).resolves.toEqual(result);
    expect(invoke.mock.calls).toEqual([['tarn_backend', { path: route, method: 'POST', body }]]);
  });

  it('reads a missing share as none', async () => {
    answer(200, { share: null });
    await expect(client.fetchShare('d1')).resolves.toBeNull();
    answer(200, null);
    await expect(client.fetchShare('d1')).resolves.toBeNull();
  });
});

describe('refusals', () => {
  it.each<[string, number, unknown, string]>([
    ['the backend text', 403, { error: 'forbidden' }, 'forbidden'],
    [
      'Outline’s text passed on',
      400,
      { error: 'You cannot invite yourself' },
      'You cannot invite yourself',
    ],
    ['no body', 502, null, 'Backend members/add failed (HTTP 502)'],
    ['an error of null', 500, { error: null }, 'Backend members/add failed (HTTP 500)'],
    [
      'an error that is not text',
      500,
      { error: { code: 1 } },
      'Backend members/add failed (HTTP 500)',
    ],
    ['a redirect', 302, {}, 'Backend members/add failed (HTTP 302)'],
    ['an expired sign-in', 401, { error: 'Sign in again.' }, 'Sign in again.'],
  ])('%s: HTTP %j gives %j', async (_, status, body, message) => {
    answer(status, body);
    const failure = await client.addMember('d1', 'u1', 'read').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(errors.BackendHttpError);
    expect((failure as Error).message).toBe(message);
    expect((failure as InstanceType<Errors['BackendHttpError']>).status).toBe(status);
  });

  it('passes the host’s own refusal on as an error', async () => {
    invoke.mockRejectedValueOnce('TARN_RICH_API_URL non configurato.');
    await expect(client.createShare('d1')).rejects.toThrow('TARN_RICH_API_URL non configurato.');
    invoke.mockRejectedValueOnce(
      "Failed to connect to 127.0.0.1 port 3001 after 0 ms: Couldn't connect to server",
    );
    await expect(client.createShare('d1')).rejects.toBeInstanceOf(errors.NetworkError);
  });
});

describe('createLiveTicket', () => {
  it('builds the socket address from the configured backend and the ticket', async () => {
    answer(200, { ticket: 'a b' });
    await expect(client.createLiveTicket()).resolves.toBe(
      'wss://backend.test/tarn/live?ticket=a%20b',
    );
    expect(invoke.mock.calls).toEqual([
      ['tarn_backend', { path: 'live/ticket', method: 'POST', body: {} }],
    ]);
  });

  it.each<[string, number, unknown]>([
    ['a refused sign-in', 401, { error: 'expired' }],
    ['an answer without a ticket', 200, {}],
    ['an empty ticket', 200, { ticket: '' }],
    ['a ticket that is not text', 200, { ticket: 42 }],
    ['a refusal without a ticket', 503, { error: 'Live updates are unavailable right now.' }],
  ])('gives nothing for %s', async (_, status, body) => {
    answer(status, body);
    await expect(client.createLiveTicket()).resolves.toBeNull();
  });

  it('asks nothing of the host without a configured backend', async () => {
    await expect(client.createLiveTicket('')).resolves.toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });

  it('passes a failing host call on', async () => {
    invoke.mockRejectedValueOnce('Non autenticato.');
    await expect(client.createLiveTicket()).rejects.toThrow('Non autenticato.');
  });
});
