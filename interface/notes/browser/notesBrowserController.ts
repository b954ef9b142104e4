// The state behind the notes tab: the collections as chips, the list for the chosen filter and
// query (a flat list paged from the server, one collection's tree, search hits, or the documents
// shared with the user), the device copies shown when Outline is slow or out of reach, and the
// polls that keep the list in step. Everything runs on the page's single event loop; a load
// takes a generation number, and only the newest load may change the list.

import { NetworkError } from '../../foundation/errors';
import { failureText } from '../../foundation/network';
import {
  PAGE_SIZE,
  fetchCollectionStructure,
  listCollections,
  listDocuments,
  listSharedWithMe,
  searchDocuments,
} from '../../foundation/outline';
import type { ManagedCollection } from '../../foundation/outlineTypes';
import { cacheView, cachedView, type CachedView } from '../../sync/offlineStore';
import { shouldPoll } from '../../sync/pollRules';
import {
  ALL,
  sameFilter,
  type ListItem,
  type NotesFilter,
  type StoredList,
  type TreeNode,
} from './browserTypes';
import { flatSignature, treeSignature } from './listSignature';
import {
  appendPage,
  cacheKeyOf,
  effectiveFilter,
  itemOfDocument,
  itemOfHit,
  sourceKey,
  sourceOf,
  summaryOf,
  usable,
  type ListSource,
} from './listSource';
import { pruneTree } from './treeRows';

/** Quiet time after the last keystroke before the search runs. */
export const QUERY_DEBOUNCE_MS = 350;
/** How long a load waits for the server before it shows the device copy. */
export const STORED_COPY_DELAY_MS = 900;
/** The device key of the collection list. */
export const COLLECTIONS_KEY = 'collections';

export type BrowserStatus = 'loading' | 'ready' | 'error';

/** What the tab shows, replaced as a whole on every change. */
export interface NotesBrowserView {
  readonly collections: readonly ManagedCollection[];
  /** The filter as chosen; `effectiveFilter` says which one is in force. */
  readonly filter: NotesFilter;
  readonly hasShared: boolean;
  /** The search field as typed. */
  readonly query: string;
  /** The trimmed query once typing has paused; what is searched. */
  readonly debouncedQuery: string;
  /** The flat list as loaded, before the shared list is searched on the device. */
  readonly flat: readonly ListItem[];
  /** The collection tree when one was loaded, else null. */
  readonly tree: readonly TreeNode[] | null;
  readonly expanded: ReadonlySet<string>;
  readonly status: BrowserStatus;
  readonly error: string | null;
  /** The list shown is the device copy because Outline could not be reached. */
  readonly fromCache: boolean;
  readonly refreshing: boolean;
  readonly loadingMore: boolean;
  readonly hasMore: boolean;
  /** Polls in a row that found nothing new; widens the poll interval. */
  readonly quiet: number;
}

export const INITIAL_VIEW: NotesBrowserView = {
  collections: [],
  filter: ALL,
  hasShared: false,
  query: '',
  debouncedQuery: '',
  flat: [],
  tree: null,
  expanded: new Set(),
  status: 'loading',
  error: null,
  fromCache: false,
  refreshing: false,
  loadingMore: false,
  hasMore: false,
  quiet: 0,
};

interface LoadOptions {
  /** Show the device copy when the server has not answered after a moment. */
  paintCached?: boolean;
  /** A poll: a failure leaves the screen as it is. */
  background?: boolean;
}

/** A first page or a tree, as it goes on screen. */
type Loaded =
  { kind: 'flat'; items: ListItem[]; hasMore: boolean } | { kind: 'tree'; nodes: TreeNode[] };

/** A stored list as it can be shown: rows without a document id are left out. */
function storedListOf(value: CachedView | null): StoredList | null {
  if (value === null || Array.isArray(value)) return null;
  if (value.kind === 'flat' && Array.isArray(value.items)) {
    const items = value.items.filter((item) => typeof item?.document?.id === 'string');
    return {
      kind: 'flat',
      items: items.map((item) => ({ ...item, document: summaryOf(item.document) })),
    };
  }
  if (value.kind === 'tree' && Array.isArray(value.nodes))
    return { kind: 'tree', nodes: value.nodes };
  return null;
}

function signatureOf(loaded: Loaded): string {
  return loaded.kind === 'tree' ? treeSignature(loaded.nodes) : flatSignature(loaded.items);
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Controller of the notes tab's list, alive while the tab is mounted. */
export class NotesBrowserController {
  private view: NotesBrowserView = INITIAL_VIEW;
  private readonly listeners = new Set<() => void>();
  private attached = false;
  private visible = true;
  private busy = false;
  private generation = 0;
  /** The source the list on screen belongs to. */
  private source: ListSource = { kind: 'all' };
  /** Items received from the server for the current source, duplicates included. */
  private served = 0;
  private signature: string | null = null;
  private debounce: ReturnType<typeof setTimeout> | undefined;

  readonly getView = (): NotesBrowserView => this.view;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Starts answering; the returned function stops it, dropping every late answer. */
  attach(): () => void {
    this.attached = true;
    return () => {
      this.attached = false;
      this.generation += 1;
      clearTimeout(this.debounce);
      this.debounce = undefined;
    };
  }

  /** Loads the collections, the shared check and the list of the current filter. */
  start(): void {
    if (!this.attached) return;
    void this.loadCollections();
    void this.checkShared();
    this.source = this.currentSource();
    void this.reload();
  }

  setBusy(busy: boolean): void {
    this.busy = busy;
  }

  setVisible(visible: boolean): void {
    const changed = visible !== this.visible;
    this.visible = visible;
    if (changed) this.update({ quiet: 0 });
  }

  /** The application came back, or the live channel dropped: poll at the full rate again. */
  readonly wake = (): void => {
    this.update({ quiet: 0 });
  };

  readonly setFilter = (filter: NotesFilter): void => {
    if (sameFilter(filter, this.view.filter)) return;
    this.update({ filter });
    this.sourceMayHaveChanged();
  };

  readonly setQuery = (query: string): void => {
    if (query === this.view.query) return;
    this.update({ query });
    clearTimeout(this.debounce);
    this.debounce = setTimeout(() => {
      this.debounce = undefined;
      this.settleQuery();
    }, QUERY_DEBOUNCE_MS);
  };

  readonly toggleExpanded = (id: string): void => {
    const expanded = new Set(this.view.expanded);
    if (!expanded.delete(id)) expanded.add(id);
    this.update({ expanded });
  };

  readonly expandNote = (id: string): void => {
    if (this.view.expanded.has(id)) return;
    this.update({ expanded: new Set(this.view.expanded).add(id) });
  };

  readonly addCollection = (collection: ManagedCollection): void => {
    if (this.view.collections.some((known) => known.id === collection.id)) return;
    this.update({ collections: [...this.view.collections, collection] });
  };

  readonly removeCollection = (id: string): void => {
    const { collections, filter } = this.view;
    this.update({ collections: collections.filter((collection) => collection.id !== id) });
    if (filter.kind === 'collection' && filter.id === id) {
      this.setFilter(ALL);
    } else {
      // Its documents may be in the list shown, under every filter but its own.
      this.source = this.currentSource();
      void this.reload();
    }
  };

  readonly removeNote = (id: string): void => {
    const { flat, tree } = this.view;
    this.update({
      flat: flat.filter((item) => item.document.id !== id),
      tree: tree ? pruneTree(tree, id) : null,
    });
  };

  /** Loads the list again, with the shared check and the collections, for the user. */
  readonly refresh = async (): Promise<void> => {
    if (!this.attached) return;
    this.update({ refreshing: true, quiet: 0 });
    try {
      await Promise.all([this.load(), this.checkShared(), this.loadCollections()]);
    } finally {
      this.update({ refreshing: false });
    }
  };

  /** Fetches the next page of the flat list. */
  readonly loadMore = async (): Promise<void> => {
    const { loadingMore, hasMore, status } = this.view;
    if (!this.attached || loadingMore || !hasMore || status !== 'ready') return;
    const generation = this.generation;
    this.update({ loadingMore: true });
    let page: ListItem[];
    try {
      page = await this.fetchPage(this.source, this.served);
    } catch {
      if (generation === this.generation) this.update({ loadingMore: false, hasMore: false });
      return;
    }
    if (generation !== this.generation) return;
    this.served += page.length;
    this.update({
      flat: appendPage(this.view.flat, page),
      loadingMore: false,
      hasMore: page.length === PAGE_SIZE,
    });
    this.pageThroughShared();
  };

  /** One poll: a background load of the list, unless something is in the way. */
  readonly poll = async (): Promise<void> => {
    if (!this.attached || !this.mayPoll()) return;
    const changed = await this.load({ background: true });
    this.update({ quiet: changed ? 0 : this.view.quiet + 1 });
  };

  private mayPoll(): boolean {
    const { status, refreshing, loadingMore, query, debouncedQuery, tree, flat } = this.view;
    const allowed = shouldPoll({
      status: status === 'ready' ? 'synced' : status,
      active: true,
      visible: this.visible,
      hasPendingWrite: false,
    });
    if (!allowed || this.busy || refreshing || loadingMore) return false;
    if (query !== '' || debouncedQuery !== '') return false;
    // A longer list would lose the pages the user has scrolled through.
    return tree !== null || flat.length <= PAGE_SIZE;
  }

  private settleQuery(): void {
    const debouncedQuery = this.view.query.trim();
    if (debouncedQuery === this.view.debouncedQuery) return;
    this.update({ debouncedQuery });
    this.sourceMayHaveChanged();
    this.pageThroughShared();
  }

  private currentSource(): ListSource {
    const { filter, hasShared, debouncedQuery } = this.view;
    return sourceOf(effectiveFilter(filter, hasShared), debouncedQuery);
  }

  /** A new filter, query or shared state that names another list starts it from nothing. */
  private sourceMayHaveChanged(): void {
    const next = this.currentSource();
    if (sourceKey(next) === sourceKey(this.source)) return;
    const keyChanged = cacheKeyOf(next) !== cacheKeyOf(this.source);
    this.source = next;
    if (keyChanged) this.update({ quiet: 0 });
    void this.reload();
  }

  private reload(): Promise<boolean> {
    this.update({
      status: 'loading',
      error: null,
      fromCache: false,
      flat: [],
      tree: null,
      hasMore: false,
      loadingMore: false,
    });
    return this.load({ paintCached: true });
  }

  /** Loads the first page or the tree; true when the list differs from the last one loaded. */
  private async load({ paintCached = false, background = false }: LoadOptions = {}) {
    if (!this.attached) return false;
    const generation = ++this.generation;
    const source = this.source;
    const cacheKey = cacheKeyOf(source);
    const current = () => this.attached && generation === this.generation;
    let answered = false;
    let painted = false;

    if (cacheKey !== null && paintCached) {
      void pause(STORED_COPY_DELAY_MS).then(async () => {
        if (answered || !current()) return;
        const stored = storedListOf(await cachedView(cacheKey));
        if (answered || !current() || !stored) return;
        painted = true;
        this.show(stored, { fromCache: false });
      });
    }

    let loaded: Loaded;
    try {
      loaded = await this.fetchFirst(source);
    } catch (failure) {
      answered = true;
      if (!current() || background) return false;
      if (failure instanceof NetworkError && cacheKey !== null) {
        const stored = storedListOf(await cachedView(cacheKey));
        if (!current()) return false;
        if (stored) {
          this.show(stored, { fromCache: true });
          return false;
        }
      }
      if (painted) this.update({ fromCache: true });
      else this.update({ status: 'error', error: failureText(failure) });
      return false;
    }
    answered = true;
    if (!current()) return false;
    this.show(loaded, { fromCache: false });
    if (cacheKey !== null) {
      const stored: StoredList =
        loaded.kind === 'tree'
          ? { kind: 'tree', nodes: loaded.nodes }
          : { kind: 'flat', items: loaded.items };
      void cacheView(cacheKey, stored);
    }
    const signature = signatureOf(loaded);
    const changed = signature !== this.signature;
    this.signature = signature;
    this.pageThroughShared();
    return changed;
  }

  private show(list: Loaded | StoredList, { fromCache }: { fromCache: boolean }): void {
    const ready = { status: 'ready' as const, error: null, fromCache, loadingMore: false };
    if (list.kind === 'tree') {
      this.update({ ...ready, tree: list.nodes, flat: [], hasMore: false });
    } else {
      // A device copy is not paged: the server's answer, when it comes, brings the pages back.
      const hasMore = 'hasMore' in list ? list.hasMore : false;
      this.update({ ...ready, tree: null, flat: list.items, hasMore });
    }
  }

  private async fetchFirst(source: ListSource): Promise<Loaded> {
    if (source.kind === 'collection') {
      try {
        const nodes = await fetchCollectionStructure(source.collectionId);
        this.served = 0;
        return { kind: 'tree', nodes };
      } catch {
        // A tree that cannot be read is shown as the collection's pages instead.
      }
    }
    const page = await this.fetchPage(source, 0);
    this.served = page.length;
    return { kind: 'flat', items: appendPage([], page), hasMore: page.length === PAGE_SIZE };
  }

  private async fetchPage(source: ListSource, offset: number): Promise<ListItem[]> {
    switch (source.kind) {
      case 'all':
        return usable(await listDocuments({ offset }), (d) => d).map(itemOfDocument);
      case 'collection':
        return usable(
          await listDocuments({ collectionId: source.collectionId, offset }),
          (d) => d,
        ).map(itemOfDocument);
      case 'shared':
        return usable(await listSharedWithMe({ offset }), (d) => d).map(itemOfDocument);
      case 'search': {
        const hits = await searchDocuments({
          query: source.query,
          collectionId: source.collectionId ?? undefined,
          offset,
        });
        return usable(hits, (hit) => hit?.document).map(itemOfHit);
      }
    }
  }

  /** While the shared list is searched on the device, its further pages come by themselves. */
  private pageThroughShared(): void {
    if (this.source.kind !== 'shared' || this.view.debouncedQuery === '') return;
    if (this.view.hasMore && !this.view.loadingMore) void this.loadMore();
  }

  private async loadCollections(): Promise<void> {
    if (this.view.collections.length === 0) {
      const stored = await cachedView(COLLECTIONS_KEY);
      if (this.attached && Array.isArray(stored) && this.view.collections.length === 0) {
        this.update({ collections: stored });
      }
    }
    let collections: ManagedCollection[];
    try {
      collections = await listCollections();
    } catch {
      return;
    }
    if (!this.attached) return;
    this.update({ collections });
    void cacheView(COLLECTIONS_KEY, collections);
  }

  private async checkShared(): Promise<void> {
    let shared: unknown[];
    try {
      shared = await listSharedWithMe({ limit: 1 });
    } catch {
      return;
    }
    if (!this.attached) return;
    this.update({ hasShared: shared.length > 0 });
    this.sourceMayHaveChanged();
  }

  private update(change: Partial<NotesBrowserView>): void {
    if (!this.attached) return;
    this.view = { ...this.view, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
