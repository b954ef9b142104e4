import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OPEN_ADDRESS_EVENT, START_ADDRESS } from './openedAddresses';
import { deepLinkOf, useDeepLinkNote } from './useDeepLinkNote';

// The page was opened at the address of a note.
vi.hoisted(() => {
  history.replaceState(null, '', '/note/start-1');
});

const hand = (detail: unknown) =>
  act(() => {
    window.dispatchEvent(new CustomEvent(OPEN_ADDRESS_EVENT, { detail }));
  });

afterEach(cleanup);

describe('useDeepLinkNote', () => {
  it('starts from the address the page was opened with', () => {
    expect(START_ADDRESS).toMatch(/\/note\/start-1$/);
    const { result } = renderHook(() => useDeepLinkNote());
    expect(result.current).toMatchObject({ noteId: 'start-1', collectionId: null });
  });

  it('follows the addresses handed over later, and forgets on clear', () => {
    const { result } = renderHook(() => useDeepLinkNote());
    hand('tarn://collection/c1');
    expect(result.current).toMatchObject({ noteId: null, collectionId: 'c1' });
    hand('tarn://note/n2');
    expect(result.current).toMatchObject({ noteId: 'n2', collectionId: null });
    hand('https://tarn.app/elsewhere');
    hand(42);
    expect(result.current).toMatchObject({ noteId: 'n2', collectionId: null });
    act(() => result.current.clear());
    expect(result.current).toMatchObject({ noteId: null, collectionId: null });
  });

  it('keeps the same value between renders until the link changes', () => {
    const { result, rerender } = renderHook(() => useDeepLinkNote());
    const first = result.current;
    rerender();
    expect(result.current).toBe(first);
  });

  it('ignores addresses once it has gone', () => {
    const { result, unmount } = renderHook(() => useDeepLinkNote());
    unmount();
    hand('tarn://note/late');
    expect(result.current.noteId).toBe('start-1');
  });

  // The host hands over the link Tarn was started with once the page has loaded, which can be
  // before the signed-in interface and its reader are there.
  it('starts from a link handed over before it was there', () => {
    hand('tarn://collection/early');
    const { result } = renderHook(() => useDeepLinkNote());
    expect(result.current).toMatchObject({ noteId: null, collectionId: 'early' });
  });
});

describe('deepLinkOf', () => {
  it.each([
    ['tarn://note/a', { noteId: 'a', collectionId: null }],
    ['tarn://collection/b', { noteId: null, collectionId: 'b' }],
    ['tarn://folder/c', null],
  ])('%s', (address, link) => {
    expect(deepLinkOf(address)).toEqual(link);
  });
});
