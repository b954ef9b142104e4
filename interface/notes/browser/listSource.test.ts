// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ListItem } from './browserTypes';
import {
  appendPage,
  cacheKeyOf,
  effectiveFilter,
  itemOfHit,
  sourceOf,
  titlesMatching,
} from './listSource';

const item = (id: string, title = id): ListItem => ({
  document: { id, title, icon: null, collectionId: null },
});

describe('what is loaded for a filter and a query', () => {
  it.each([
    [{ kind: 'all' } as const, '', { kind: 'all' }, 'list.all'],
    [{ kind: 'all' } as const, 'milk', { kind: 'search', query: 'milk', collectionId: null }, null],
    [
      { kind: 'collection', id: 'c' } as const,
      '',
      { kind: 'collection', collectionId: 'c' },
      'list.collection.c',
    ],
    [
      { kind: 'collection', id: 'c' } as const,
      'x',
      { kind: 'search', query: 'x', collectionId: 'c' },
      null,
    ],
    [{ kind: 'shared' } as const, '', { kind: 'shared' }, 'list.shared'],
    // The shared list is searched on the device, never by the search call.
    [{ kind: 'shared' } as const, 'milk', { kind: 'shared' }, 'list.shared'],
  ])('%j with %j', (filter, query, source, key) => {
    expect(sourceOf(filter, query)).toEqual(source);
    expect(cacheKeyOf(sourceOf(filter, query))).toBe(key);
  });

  it('reads a shared filter as all while nothing is shared', () => {
    expect(effectiveFilter({ kind: 'shared' }, false)).toEqual({ kind: 'all' });
    expect(effectiveFilter({ kind: 'shared' }, true)).toEqual({ kind: 'shared' });
  });
});

describe('pages and hits', () => {
  it('appends a page without the rows already listed', () => {
    const first = [item('a'), item('b')];
    expect(appendPage(first, [item('b'), item('c'), item('c')]).map((i) => i.document.id)).toEqual([
      'a',
      'b',
      'c',
    ]);
    expect(appendPage(first, [item('a')])).toBe(first);
  });

  it('keeps what a row shows of a hit and leaves the body behind', () => {
    const hit = itemOfHit({
      context: 'a <b>b</b>',
      document: {
        id: 'd',
        title: 'T',
        text: 'long body',
        icon: '🌿',
        updatedAt: '2026-01-01T00:00:00Z',
        collectionId: 'c',
      },
    });
    expect(hit).toEqual({
      context: 'a <b>b</b>',
      document: {
        id: 'd',
        title: 'T',
        icon: '🌿',
        updatedAt: '2026-01-01T00:00:00Z',
        collectionId: 'c',
      },
    });
  });

  it('searches shared titles case-insensitively', () => {
    const items = [item('1', 'Groceries'), item('2', 'Garden'), item('3', 'big GROCER list')];
    expect(titlesMatching(items, 'grocer').map((i) => i.document.id)).toEqual(['1', '3']);
    expect(titlesMatching(items, '')).toBe(items);
  });
});
