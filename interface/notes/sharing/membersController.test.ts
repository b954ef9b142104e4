// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OutlineHttpError } from '../../foundation/errors';
import type { MemberList, OutlineUser } from '../../foundation/outlineTypes';
import { MembersController, SEARCH_DEBOUNCE_MS, type MembersCalls } from './membersController';

const ada: OutlineUser = { id: 'a', name: 'Ada' };
const bruno: OutlineUser = { id: 'b', name: 'Bruno' };
const carla: OutlineUser = { id: 'c', name: 'Carla' };
const note = { kind: 'document', id: 'n1', title: 'Note' } as const;
const collection = { kind: 'collection', id: 'c1', title: 'Garden' } as const;

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (failure: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function fakeCalls(list: MemberList): MembersCalls {
  return {
    listDocumentMembers: vi.fn(async () => list),
    listCollectionMembers: vi.fn(async () => list),
    searchUsers: vi.fn(async () => [ada, bruno, carla]),
    addMember: vi.fn(async () => undefined),
    removeMember: vi.fn(async () => undefined),
    addCollectionMember: vi.fn(async () => undefined),
    removeCollectionMember: vi.fn(async () => undefined),
  };
}

const withBruno: MemberList = {
  memberships: [{ userId: 'b', permission: 'read' }],
  users: [bruno],
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('MembersController', () => {
  it('loads the members and searches 300 ms after typing stops, never listing a member', async () => {
    const calls = fakeCalls(withBruno);
    const members = new MembersController(calls);
    members.open(note);
    await vi.runAllTimersAsync();
    expect(members.view()).toMatchObject({ status: 'ready', members: [{ user: bruno }] });

    members.setQuery('a');
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    expect(calls.searchUsers).not.toHaveBeenCalled();
    expect(members.view().candidates).toEqual([]);

    members.setQuery('ad');
    expect(members.view().searching).toBe(true);
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS - 1);
    expect(calls.searchUsers).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.searchUsers).toHaveBeenCalledWith('ad');
    expect(members.view()).toMatchObject({ candidates: [ada, carla], searching: false });
  });

  it('applies only the latest search', async () => {
    const calls = fakeCalls(withBruno);
    const first = deferred<OutlineUser[]>();
    const second = deferred<OutlineUser[]>();
    calls.searchUsers = vi
      .fn()
      .mockReturnValueOnce(first.promise)
      .mockReturnValueOnce(second.promise);
    const members = new MembersController(calls);
    members.open(note);
    members.setQuery('ad');
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    members.setQuery('car');
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    second.resolve([carla]);
    await vi.runAllTimersAsync();
    first.resolve([ada]);
    await vi.runAllTimersAsync();
    expect(members.view().candidates).toEqual([carla]);
  });

  it('drops a list that arrives after the dialog closed', async () => {
    const calls = fakeCalls(withBruno);
    const late = deferred<MemberList>();
    calls.listDocumentMembers = vi.fn(() => late.promise);
    const members = new MembersController(calls);
    members.open(note);
    members.open(null);
    late.resolve(withBruno);
    await vi.runAllTimersAsync();
    expect(members.view()).toMatchObject({ status: 'loading', members: [] });
  });

  it("shows the scope text for a collection Outline will not list, and the server's text otherwise", async () => {
    const calls = fakeCalls(withBruno);
    calls.listCollectionMembers = vi.fn(async () =>
      Promise.reject(new OutlineHttpError('collections.memberships', 403)),
    );
    calls.listDocumentMembers = vi.fn(async () =>
      Promise.reject(new OutlineHttpError('documents.memberships', 403)),
    );
    const members = new MembersController(calls);
    members.open(collection);
    await vi.runAllTimersAsync();
    expect(members.view().error).toBe(
      'This session cannot see who is in the collection. Sign out from the profile at the top right and sign in again.',
    );
    members.open(note);
    await vi.runAllTimersAsync();
    expect(members.view().error).toBe('Outline documents.memberships failed (HTTP 403)');
  });

  it('invites with the chosen permission, empties the search and reloads', async () => {
    const calls = fakeCalls(withBruno);
    const members = new MembersController(calls);
    members.open(collection);
    members.setQuery('ada');
    await vi.runAllTimersAsync();
    await members.invite(ada, 'read');
    expect(calls.addCollectionMember).toHaveBeenCalledWith('c1', 'a', 'read');
    expect(members.view()).toMatchObject({ query: '', candidates: [], status: 'ready' });
    expect(calls.listCollectionMembers).toHaveBeenCalledTimes(2);
    await members.setPermission(bruno, 'admin');
    expect(calls.addCollectionMember).toHaveBeenLastCalledWith('c1', 'b', 'read_write');
  });

  it('keeps the list as it was and shows the refusal when a change fails', async () => {
    const calls = fakeCalls(withBruno);
    calls.removeMember = vi.fn(async () => Promise.reject(new Error('forbidden')));
    const members = new MembersController(calls);
    members.open(note);
    await vi.runAllTimersAsync();
    await members.remove(bruno);
    expect(members.view()).toMatchObject({
      status: 'error',
      error: 'forbidden',
      members: [{ user: bruno }],
    });
  });
});
