import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import {
  COLLAPSED_SECTIONS_KEY,
  readCollapsedSections,
  toggledTitle,
  useCollapsedSections,
} from './collapsedSections';

afterEach(() => localStorage.clear());

describe('readCollapsedSections', () => {
  it.each([
    ['missing', null, []],
    ['not JSON', '[oops', []],
    ['not a list', '{"a":1}', []],
    ['a list with other things in it', '["Completati", 3, null, "Idee"]', ['Completati', 'Idee']],
  ])('reads a %s value', (_, stored, expected) => {
    if (stored !== null) localStorage.setItem(COLLAPSED_SECTIONS_KEY, stored);
    expect([...readCollapsedSections(localStorage)]).toEqual(expected);
  });

  it('reads nothing from a storage that fails', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
    } as unknown as Storage;
    expect(readCollapsedSections(broken).size).toBe(0);
  });
});

describe('toggledTitle', () => {
  it('adds a missing title and removes a present one, leaving the set it was given alone', () => {
    const start = new Set(['A']);
    expect([...toggledTitle(start, 'B')]).toEqual(['A', 'B']);
    expect([...toggledTitle(start, 'A')]).toEqual([]);
    expect([...start]).toEqual(['A']);
  });
});

describe('useCollapsedSections', () => {
  it('starts from the stored set and stores the whole set after every toggle', () => {
    localStorage.setItem(COLLAPSED_SECTIONS_KEY, '["Completati"]');
    const { result } = renderHook(() => useCollapsedSections());
    expect([...result.current.collapsed]).toEqual(['Completati']);
    act(() => result.current.toggle('Idee'));
    expect(JSON.parse(localStorage.getItem(COLLAPSED_SECTIONS_KEY)!)).toEqual([
      'Completati',
      'Idee',
    ]);
    const { toggle } = result.current;
    act(() => result.current.toggle('Completati'));
    expect([...result.current.collapsed]).toEqual(['Idee']);
    // The same handler all along, so the rows holding it are not drawn again.
    expect(result.current.toggle).toBe(toggle);
    expect(JSON.parse(localStorage.getItem(COLLAPSED_SECTIONS_KEY)!)).toEqual(['Idee']);
  });

  it('keeps working when the set cannot be stored', () => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error('full');
    };
    try {
      const { result } = renderHook(() => useCollapsedSections());
      act(() => result.current.toggle('A'));
      expect([...result.current.collapsed]).toEqual(['A']);
    } finally {
      Storage.prototype.setItem = setItem;
    }
  });
});
