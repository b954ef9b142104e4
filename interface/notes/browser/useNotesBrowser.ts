import { useLayoutEffect, useMemo, useState, useSyncExternalStore } from 'react';
import type { ManagedCollection } from '../../foundation/outlineTypes';
import { pollInterval } from '../../sync/pollRules';
import { usePoll } from '../../sync/usePoll';
import { filterCollectionId, type ListItem, type NotesFilter } from './browserTypes';
import { effectiveFilter, titlesMatching } from './listSource';
import { NotesBrowserController, type BrowserStatus } from './notesBrowserController';
import { flattenTree } from './treeRows';

export interface NotesBrowserOptions {
  /** The list is shown; polling runs only then. Defaults to true. */
  visible?: boolean;
  /** A dialog of the screen is open; polling waits. Defaults to false. */
  busy?: boolean;
}

export interface NotesBrowserState {
  collections: readonly ManagedCollection[];
  /** The filter in force: a shared filter reads as all while nothing is shared. */
  filter: NotesFilter;
  setFilter: (filter: NotesFilter) => void;
  collectionId: string | null;
  hasShared: boolean;
  query: string;
  setQuery: (query: string) => void;
  /** The typed search differs from the one that runs: a search is about to start. */
  searching: boolean;
  items: readonly ListItem[];
  status: BrowserStatus;
  error: string | null;
  fromCache: boolean;
  refreshing: boolean;
  loadingMore: boolean;
  hasMore: boolean;
  addCollection: (collection: ManagedCollection) => void;
  removeCollection: (id: string) => void;
  removeNote: (id: string) => void;
  toggleExpanded: (id: string) => void;
  expandNote: (id: string) => void;
  refresh: () => Promise<void>;
  loadMore: () => Promise<void>;
}

/** The collections, the list and its paging, search and polling behind the notes tab. */
export function useNotesBrowser({
  visible = true,
  busy = false,
}: NotesBrowserOptions = {}): NotesBrowserState {
  const [controller] = useState(() => new NotesBrowserController());
  const view = useSyncExternalStore(controller.subscribe, controller.getView);

  // A layout effect, so the first loads start before the first frame is painted.
  useLayoutEffect(() => {
    const detach = controller.attach();
    controller.start();
    return detach;
  }, [controller]);

  useLayoutEffect(() => controller.setBusy(busy), [controller, busy]);
  useLayoutEffect(() => controller.setVisible(visible), [controller, visible]);

  usePoll(controller.poll, {
    enabled: visible,
    intervalMs: pollInterval({ quiet: view.quiet }),
    onWake: controller.wake,
  });

  const filter = effectiveFilter(view.filter, view.hasShared);
  const collectionId = filterCollectionId(filter);
  const { tree, expanded, flat, debouncedQuery } = view;
  const items = useMemo(() => {
    if (tree !== null) return flattenTree(tree, expanded, collectionId);
    return filter.kind === 'shared' ? titlesMatching(flat, debouncedQuery.toLowerCase()) : flat;
  }, [tree, expanded, collectionId, flat, filter.kind, debouncedQuery]);

  return {
    collections: view.collections,
    filter,
    setFilter: controller.setFilter,
    collectionId,
    hasShared: view.hasShared,
    query: view.query,
    setQuery: controller.setQuery,
    searching: view.query.trim() !== view.debouncedQuery,
    items,
    status: view.status,
    error: view.error,
    fromCache: view.fromCache,
    refreshing: view.refreshing,
    loadingMore: view.loadingMore,
    hasMore: view.hasMore,
    addCollection: controller.addCollection,
    removeCollection: controller.removeCollection,
    removeNote: controller.removeNote,
    toggleExpanded: controller.toggleExpanded,
    expandNote: controller.expandNote,
    refresh: controller.refresh,
    loadMore: controller.loadMore,
  };
}
