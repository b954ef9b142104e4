// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { OutlineHttpError, UnauthorizedError } from './errors';
import { decodeAnswer, isPrivateCollection, withAbilities } from './outlineAnswer';
import { LANGUAGE } from './language';
import { translate } from './text';

describe('decodeAnswer', () => {
  it.each([
    [
      'data and policies',
      200,
      { data: [1], policies: [{ id: 'a', abilities: {} }] },
      { data: [1], policies: [{ id: 'a', abilities: {} }] },
    ],
    ['no policies', 200, { data: { id: 'd' } }, { data: { id: 'd' }, policies: [] }],
    ['policies that are not a list', 200, { data: 1, policies: 'x' }, { data: 1, policies: [] }],
    ['no data', 200, { success: true }, { data: undefined, policies: [] }],
    ['no body at all', 200, null, { data: undefined, policies: [] }],
    [
      '204, whatever the body',
      204,
      { data: 'ignored', policies: [{ id: 'a', abilities: {} }] },
      { data: null, policies: [] },
    ],
    ['any 2xx status', 299, { data: 'x' }, { data: 'x', policies: [] }],
  ])('decodes %s', (_, status, body, expected) => {
    expect(decodeAnswer('documents.info', { status, body })).toEqual(expected);
  });

  it('fails with UnauthorizedError on 401', () => {
    const decode = () =>
      decodeAnswer('auth.info', { status: 401, body: { message: 'Invalid access token' } });
    expect(decode).toThrow(UnauthorizedError);
    expect(decode).toThrow(translate(LANGUAGE, 'auth.expired'));
  });

  it.each([
    [500, { message: 'boom' }, 'Outline documents.update failed (HTTP 500): boom'],
    [500, { message: '' }, 'Outline documents.update failed (HTTP 500)'],
    [500, {}, 'Outline documents.update failed (HTTP 500)'],
    [500, null, 'Outline documents.update failed (HTTP 500)'],
    [502, { message: 42 }, 'Outline documents.update failed (HTTP 502)'],
    [
      403,
      { ok: false, error: 'authorization_error', message: 'Authorization error' },
      'Outline documents.update failed (HTTP 403): Authorization error',
    ],
    [199, null, 'Outline documents.update failed (HTTP 199)'],
    [300, null, 'Outline documents.update failed (HTTP 300)'],
  ])('fails with OutlineHttpError on %d', (status, body, message) => {
    let caught: unknown;
    try {
      decodeAnswer('documents.update', { status, body });
    } catch (error) {
      caught = error;
    }
    expect(caught).toBeInstanceOf(OutlineHttpError);
    expect((caught as OutlineHttpError).message).toBe(message);
    expect((caught as OutlineHttpError).status).toBe(status);
    expect((caught as OutlineHttpError).name).toBe('OutlineHttpError');
  });

  it('refuses an answer without a status', () => {
    expect(() => decodeAnswer('auth.info', null as never)).toThrow(OutlineHttpError);
  });
});

describe('withAbilities', () => {
  const items = [{ id: 'a' }, { id: 'b' }];

  it.each([
    ['no policy: everything is allowed', [], [true, true]],
    [
      'update and delete true',
      [{ id: 'a', abilities: { update: true, delete: true } }],
      [true, true],
    ],
    ['update true only', [{ id: 'a', abilities: { update: true, delete: false } }], [true, false]],
    [
      'the text "true" is not the boolean',
      [{ id: 'a', abilities: { update: 'true', delete: 'true' } }],
      [false, false],
    ],
    [
      'membership id lists do not count',
      [{ id: 'a', abilities: { update: ['m1'], delete: ['m1'] } }],
      [false, false],
    ],
    ['a policy without abilities', [{ id: 'a', abilities: null }], [false, false]],
    ['a policy for another item', [{ id: 'c', abilities: { update: false } }], [true, true]],
  ])('%s', (_, policies, [canManage, canDelete]) => {
    const [first, second] = withAbilities(items, policies as never);
    expect(first).toEqual({ id: 'a', canManage, canDelete });
    expect(second).toEqual({ id: 'b', canManage: true, canDelete: true });
  });

  it('copies the items and keeps their fields', () => {
    const item = { id: 'a', name: 'Work' };
    const [copy] = withAbilities([item], []);
    expect(copy).not.toBe(item);
    expect(item).toEqual({ id: 'a', name: 'Work' });
    expect(copy?.name).toBe('Work');
  });
});

describe('isPrivateCollection', () => {
  it.each([
    [{}, true],
    [{ permission: null }, true],
    [{ permission: '' }, true],
    [{ permission: 'read' }, false],
    [{ permission: 'read_write' }, false],
  ])('%j is private: %s', (collection, expected) => {
    expect(isPrivateCollection(collection)).toBe(expected);
  });
});
