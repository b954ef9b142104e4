import { LANGUAGES } from '../foundation/catalogue';
import { CONFIG } from '../foundation/config';
import { OutlineHttpError } from '../foundation/errors';
import {
  createCollection,
  createDocument,
  fetchDocumentById,
  listCollections,
  listDocuments,
} from '../foundation/outline';
import { isPrivateCollection } from '../foundation/outlineAnswer';
import type { ManagedCollection, OutlineDocument, OutlineUser } from '../foundation/outlineTypes';
import { t, translate } from '../foundation/text';
import { initialTodoText } from './initialTodo';

/** Where a signed-in user's notes and to-do list live on the Outline server. */
export interface PersonalSpace {
  /** Null only when no collection could be found or made but a to-do document was found. */
  collectionId: string | null;
  todoDocId: string;
}

/** The name of the private collection that holds the user's personal space. */
export const PERSONAL_COLLECTION_NAME = 'Tarn';

/** Device storage key of a user's personal space record, followed by the user id. */
export const SPACE_KEY_PREFIX = 'tarn.space.v2.';

function storage(): Storage {
  return globalThis.localStorage;
}

function nonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

/** The stored record of the user, or null when there is none that can be used. */
export function storedPersonalSpace(userId: string): PersonalSpace | null {
  try {
    const text = storage().getItem(SPACE_KEY_PREFIX + userId);
    const record: unknown = text ? JSON.parse(text) : null;
    if (record === null || typeof record !== 'object') return null;
    const { collectionId, todoDocId } = record as Record<string, unknown>;
    return nonEmptyText(collectionId) && nonEmptyText(todoDocId)
      ? { collectionId, todoDocId }
      : null;
  } catch {
    return null;
  }
}

function storePersonalSpace(userId: string, space: PersonalSpace): void {
  try {
    storage().setItem(
      SPACE_KEY_PREFIX + userId,
      JSON.stringify({ collectionId: space.collectionId, todoDocId: space.todoDocId }),
    );
  } catch {
    // Not remembered: the next start resolves again.
  }
}

/** Removes the stored record of the user. */
export function forgetPersonalSpace(userId: string): void {
  try {
    storage().removeItem(SPACE_KEY_PREFIX + userId);
  } catch {
    // Nothing stored that could be removed.
  }
}

/**
 * True when Outline says the document is no longer there for this user: missing (404), not
 * readable (403, which Outline also answers for an id it does not know), or in the trash.
 */
export function isDocumentGone(outcome: unknown): boolean {
  if (outcome instanceof OutlineHttpError) return outcome.status === 404 || outcome.status === 403;
  return isTrashed(outcome);
}

function isTrashed(document: unknown): boolean {
  return (
    document !== null &&
    typeof document === 'object' &&
    Boolean((document as Pick<OutlineDocument, 'deletedAt'>).deletedAt)
  );
}

const TODO_TITLES = new Set(
  LANGUAGES.map((language) => translate(language, 'todo.documentTitle').trim().toLowerCase()),
);

/** A title names the to-do list in any language of the interface, whatever its case and spaces. */
export function isTodoTitle(title: string): boolean {
  return TODO_TITLES.has(title.trim().toLowerCase());
}

function configuredDocumentId(): string {
  try {
    return CONFIG.outlineDocId;
  } catch {
    return '';
  }
}

// The configured to-do document counts only when the user created it and it is not in the trash.
async function configuredDocument(user: OutlineUser): Promise<string | null> {
  const id = configuredDocumentId();
  if (!id) return null;
  try {
    const document = await fetchDocumentById(id);
    return document.createdBy?.id === user.id && !isTrashed(document) ? document.id : null;
  } catch {
    return null;
  }
}

const mayDelete = (collection: ManagedCollection) => collection.canDelete !== false;

async function personalCollection(): Promise<string | null> {
  const collections = await listCollections();
  const own = collections.find(
    (collection) =>
      isPrivateCollection(collection) &&
      collection.name === PERSONAL_COLLECTION_NAME &&
      mayDelete(collection),
  );
  if (own) return own.id;
  try {
    return (await createCollection({ name: PERSONAL_COLLECTION_NAME, permission: null })).id;
  } catch (failure) {
    if (!(failure instanceof OutlineHttpError && failure.status === 403)) throw failure;
    // This sign-in may not create collections: settle for any private one the user owns.
    const fallback = collections.find(
      (collection) => isPrivateCollection(collection) && mayDelete(collection),
    );
    return fallback?.id ?? null;
  }
}

async function todoDocumentIn(collectionId: string): Promise<string> {
  const documents = await listDocuments({ collectionId, offset: 0, limit: 100 });
  const found = documents.find((document) => isTodoTitle(document.title ?? ''));
  if (found) return found.id;
  const created = await createDocument({
    title: t('todo.documentTitle'),
    text: initialTodoText({
      current: t('todo.currentSection'),
      completed: t('todo.completedSection'),
    }),
    collectionId,
  });
  return created.id;
}

/**
 * Finds, or creates, the user's private collection and the to-do document in it. A record
 * stored on this device is used without asking the server.
 */
export async function resolvePersonalSpace(user: OutlineUser): Promise<PersonalSpace> {
  const stored = storedPersonalSpace(user.id);
  if (stored) return stored;

  const configured = await configuredDocument(user);
  const collectionId = await personalCollection();
  const todoDocId = configured ?? (collectionId ? await todoDocumentIn(collectionId) : null);
  if (!todoDocId) throw new Error(t('space.scope'));

  const space = { collectionId, todoDocId };
  if (collectionId !== null) storePersonalSpace(user.id, space);
  return space;
}
