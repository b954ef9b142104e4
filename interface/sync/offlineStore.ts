import { IS_DESKTOP } from '../foundation/bridge';
import type {
  ManagedCollection,
  OutlineDocument,
  OutlineUser,
  StructureNode,
} from '../foundation/outlineTypes';

/** The last copy of a document seen on this device. */
export interface CachedDocument {
  id: string;
  title: string;
  text: string;
  revision: number | null;
  updatedAt: string;
  collectionId?: string | null;
  parentDocumentId?: string | null;
}

/** A document write that Outline has not received yet; one per document. */
export interface OutboxEntry {
  documentId: string;
  /** Absent for to-do entries: the title on Outline is then left as it is. */
  title?: string;
  text: string;
  /** The revision the edit started from; null sends the write without a revision check. */
  baseRevision: number | null;
  /**
   * The server's text of that revision, so that a write that finds the document moved on can
   * merge its changes into the newer copy. Absent in entries stored before it was kept.
   */
  baseText?: string;
  /** When that revision came from this device's own write: the text sent, stored as `baseText`. */
  baseSentText?: string;
  /** Milliseconds since the epoch when the entry was stored. */
  queuedAt: number;
  /** Failed replay attempts so far. */
  attempts: number;
  lastError?: string;
}

/** A document in a list the notes browser showed: the fields its row reads. */
export type CachedListDocument = Pick<OutlineDocument, 'id' | 'title'> &
  Partial<Pick<OutlineDocument, 'icon' | 'updatedAt' | 'collectionId'>>;

/** A list the notes browser showed, kept for when Outline cannot be reached. */
export type CachedView =
  | ManagedCollection[]
  | { kind: 'flat'; items: { document: CachedListDocument; context?: string }[] }
  | { kind: 'tree'; nodes: StructureNode[] };

/** From this many failed replays on, an entry is stuck and the automatic replay passes it by. */
export const MAX_ATTEMPTS = 5;

export const DOCUMENT_PREFIX = 'tarn.offline.doc.';
export const OUTBOX_PREFIX = 'tarn.offline.outbox.';
export const VIEW_PREFIX = 'tarn.offline.view.';
export const USER_KEY = 'tarn.offline.user';

export function isStuck(entry: Pick<OutboxEntry, 'attempts'>): boolean {
  return entry.attempts >= MAX_ATTEMPTS;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// An entry the replay could not send (no text, no time) is treated like an unreadable one.
function isOutboxEntry(value: unknown): value is OutboxEntry {
  return (
    isObject(value) &&
    typeof value.documentId === 'string' &&
    typeof value.text === 'string' &&
    typeof value.queuedAt === 'number'
  );
}

export interface OfflineStore {
  cachedDocument(id: string): Promise<CachedDocument | null>;
  cacheDocument(document: CachedDocument): Promise<void>;
  pendingWrite(documentId: string): Promise<OutboxEntry | null>;
  /** Stores the entry; unlike the other writes, a storage failure is passed to the caller. */
  queueWrite(entry: OutboxEntry): Promise<void>;
  clearWrite(documentId: string): Promise<void>;
  /** Every outbox entry, oldest first; entries of the same time in the storage's key order. */
  allPendingWrites(): Promise<OutboxEntry[]>;
  cachedView(key: string): Promise<CachedView | null>;
  cacheView(key: string, value: CachedView): Promise<void>;
  cachedIdentity(): Promise<OutlineUser | null>;
  cacheIdentity(user: OutlineUser): Promise<void>;
  /** Erases every record of the store; the personal space records stay. */
  forgetOffline(): Promise<void>;
}

/**
 * The offline store over a key-value storage. Unsupported, every read yields nothing, every write
 * does nothing and the outbox is empty.
 */
export function createOfflineStore(supported: boolean, storage: () => Storage): OfflineStore {
  const read = (key: string): unknown => {
    if (!supported) return null;
    try {
      const text = storage().getItem(key);
      return text ? (JSON.parse(text) as unknown) : null;
    } catch {
      return null;
    }
  };

  const write = (key: string, value: unknown): void => {
    if (supported) storage().setItem(key, JSON.stringify(value));
  };

  const writeQuietly = (key: string, value: unknown): void => {
    try {
      write(key, value);
    } catch {
      // Storage full or unavailable: the copy is lost; the caller goes on without it.
    }
  };

  const remove = (key: string): void => {
    if (!supported) return;
    try {
      storage().removeItem(key);
    } catch {
      // Nothing to undo: the record stays until it is overwritten.
    }
  };

  const allKeys = (): string[] => {
    if (!supported) return [];
    try {
      const store = storage();
      const keys: string[] = [];
      for (let index = 0; index < store.length; index++) {
        const key = store.key(index);
        if (key !== null) keys.push(key);
      }
      return keys;
    } catch {
      return [];
    }
  };

  const objectOrNull = <T>(value: unknown): T | null => (isObject(value) ? (value as T) : null);

  return {
    async cachedDocument(id) {
      return objectOrNull<CachedDocument>(read(DOCUMENT_PREFIX + id));
    },
    async cacheDocument(document) {
      writeQuietly(DOCUMENT_PREFIX + document.id, document);
    },
    async pendingWrite(documentId) {
      const entry = read(OUTBOX_PREFIX + documentId);
      return isOutboxEntry(entry) ? entry : null;
    },
    async queueWrite(entry) {
      write(OUTBOX_PREFIX + entry.documentId, entry);
    },
    async clearWrite(documentId) {
      remove(OUTBOX_PREFIX + documentId);
    },
    async allPendingWrites() {
      const entries = allKeys()
        .filter((key) => key.startsWith(OUTBOX_PREFIX))
        .map(read)
        .filter(isOutboxEntry);
      // Array sorting is stable, so entries of the same time keep the storage's key order.
      return entries.sort((a, b) => a.queuedAt - b.queuedAt);
    },
    async cachedView(key) {
      const view = read(VIEW_PREFIX + key);
      return view !== null && typeof view === 'object' ? (view as CachedView) : null;
    },
    async cacheView(key, value) {
      writeQuietly(VIEW_PREFIX + key, value);
    },
    async cachedIdentity() {
      return objectOrNull<OutlineUser>(read(USER_KEY));
    },
    async cacheIdentity(user) {
      writeQuietly(USER_KEY, user);
    },
    async forgetOffline() {
      const doomed = allKeys().filter(
        (key) =>
          key === USER_KEY ||
          key.startsWith(DOCUMENT_PREFIX) ||
          key.startsWith(OUTBOX_PREFIX) ||
          key.startsWith(VIEW_PREFIX),
      );
      doomed.forEach(remove);
    },
  };
}

/** The device copy and the outbox exist only inside the desktop host. */
export const OFFLINE_SUPPORTED: boolean = IS_DESKTOP;

const store = createOfflineStore(OFFLINE_SUPPORTED, () => globalThis.localStorage);

export const {
  cachedDocument,
  cacheDocument,
  pendingWrite,
  queueWrite,
  clearWrite,
  allPendingWrites,
  cachedView,
  cacheView,
  cachedIdentity,
  cacheIdentity,
  forgetOffline,
} = store;
