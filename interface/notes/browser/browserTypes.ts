import type { ManagedCollection, StructureNode } from '../../foundation/outlineTypes';

/** What the list is narrowed to: every collection, documents shared with the user, or one collection. */
export type NotesFilter = { kind: 'all' } | { kind: 'shared' } | { kind: 'collection'; id: string };

export const ALL: NotesFilter = { kind: 'all' };

/** The fields of a document that a row shows. */
export interface DocumentSummary {
  id: string;
  title: string;
  icon: string | null;
  /** Absent on tree rows: the collection structure carries no times. */
  updatedAt?: string;
  collectionId: string | null;
}

/** One row of the list. */
export interface ListItem {
  document: DocumentSummary;
  /** The search snippet of a search hit, with the matches in <b>…</b>. */
  context?: string;
  /** Tree rows only. */
  depth?: number;
  hasChildren?: boolean;
  expanded?: boolean;
}

/** A node of a collection's document tree, as the collection structure call gives it. */
export type TreeNode = StructureNode;

/** A list kept on the device for when Outline cannot be reached. */
export type StoredList = { kind: 'flat'; items: ListItem[] } | { kind: 'tree'; nodes: TreeNode[] };

export type { ManagedCollection };

export function sameFilter(a: NotesFilter, b: NotesFilter): boolean {
  if (a.kind !== b.kind) return false;
  return a.kind !== 'collection' || a.id === (b as { id: string }).id;
}

/** The filter's collection id, or null. */
export function filterCollectionId(filter: NotesFilter): string | null {
  return filter.kind === 'collection' ? filter.id : null;
}
