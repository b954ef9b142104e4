import type { OutlineDocument, SearchHit } from '../../foundation/outlineTypes';
import { ALL, type DocumentSummary, type ListItem, type NotesFilter } from './browserTypes';

/** Where the list comes from, given the filter and the debounced query. */
export type ListSource =
  | { kind: 'all' }
  | { kind: 'shared' }
  /** One collection's tree, or its flat pages when the tree cannot be read. */
  | { kind: 'collection'; collectionId: string }
  | { kind: 'search'; query: string; collectionId: string | null };

/** The filter in force: the shared filter means nothing while nothing is shared. */
export function effectiveFilter(filter: NotesFilter, hasShared: boolean): NotesFilter {
  return filter.kind === 'shared' && !hasShared ? ALL : filter;
}

/** The source for a filter and a debounced query; the shared list is searched on the device. */
export function sourceOf(filter: NotesFilter, query: string): ListSource {
  if (filter.kind === 'shared') return { kind: 'shared' };
  const collectionId = filter.kind === 'collection' ? filter.id : null;
  if (query !== '') return { kind: 'search', query, collectionId };
  return collectionId === null ? { kind: 'all' } : { kind: 'collection', collectionId };
}

/** Two sources are the same list exactly when their keys are equal. */
export function sourceKey(source: ListSource): string {
  switch (source.kind) {
    case 'all':
    case 'shared':
      return source.kind;
    case 'collection':
      return `collection:${source.collectionId}`;
    case 'search':
      return `search:${source.collectionId ?? ''}:${source.query}`;
  }
}

/** The device key the source's first page is kept under; search results are never kept. */
export function cacheKeyOf(source: ListSource): string | null {
  switch (source.kind) {
    case 'all':
      return 'list.all';
    case 'shared':
      return 'list.shared';
    case 'collection':
      return `list.collection.${source.collectionId}`;
    case 'search':
      return null;
  }
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** What a row needs of a document; the body is left behind. */
export function summaryOf(
  document: Pick<OutlineDocument, 'id'> & Partial<OutlineDocument>,
): DocumentSummary {
  const summary: DocumentSummary = {
    id: document.id,
    title: text(document.title),
    icon: text(document.icon) || null,
    collectionId: document.collectionId ?? null,
  };
  if (typeof document.updatedAt === 'string') summary.updatedAt = document.updatedAt;
  return summary;
}

export function itemOfDocument(document: OutlineDocument): ListItem {
  return { document: summaryOf(document) };
}

export function itemOfHit(hit: SearchHit): ListItem {
  const item: ListItem = { document: summaryOf(hit.document) };
  if (typeof hit.context === 'string') item.context = hit.context;
  return item;
}

/** Items of a server page that are well formed enough to show. */
export function usable<T>(entries: readonly T[], documentOf: (entry: T) => unknown): T[] {
  return entries.filter((entry) => {
    const document = documentOf(entry) as { id?: unknown } | null | undefined;
    return typeof document?.id === 'string';
  });
}

/**
 * `next` appended to `items`, leaving out documents already listed: a page fetched after the
 * list moved on the server may repeat rows of the page before it.
 */
export function appendPage(items: readonly ListItem[], next: readonly ListItem[]): ListItem[] {
  const seen = new Set(items.map((item) => item.document.id));
  const added = next.filter((item) => {
    if (seen.has(item.document.id)) return false;
    seen.add(item.document.id);
    return true;
  });
  return added.length === 0 ? (items as ListItem[]) : [...items, ...added];
}

/** The shared list searched on the device: titles holding the query, case aside. */
export function titlesMatching(items: readonly ListItem[], query: string): ListItem[] {
  if (query === '') return items as ListItem[];
  const wanted = query.toLowerCase();
  return items.filter((item) => item.document.title.toLowerCase().includes(wanted));
}
