// What happens when the user deletes a note or a collection: the protections, the question, the
// call to Outline and what is said when it fails.

import { chooseAction, confirmDestructive, notify } from '../../foundation/dialogs';
import { deleteCollection, deleteDocument, listDocuments } from '../../foundation/outline';
import type { ManagedCollection } from '../../foundation/outlineTypes';
import { t } from '../../foundation/text';
import type { ListItem } from './browserTypes';
import {
  NOTE_COUNT_LIMIT,
  collectionDeletionMessage,
  deletionFailureMessage,
} from './deletionTexts';
import { withEmoji } from './rowText';

export interface NoteDeletion {
  item: ListItem;
  /** The to-do document, which is never deleted from here. */
  todoDocId: string | null;
  removeNote: (id: string) => void;
  refresh: () => unknown;
}

function nameOf(item: ListItem): string {
  return item.document.title.trim() || t('common.untitled');
}

/** Asks, removes the row at once, then deletes the document; a failure brings the list back. */
export function deleteNote({ item, todoDocId, removeNote, refresh }: NoteDeletion): void {
  const { id } = item.document;
  if (id === todoDocId) {
    notify(t('notes.deleteProtectedTitle'), t('notes.deleteProtected'));
    return;
  }
  const name = nameOf(item);
  // Only tree rows know their children; a flat row says nothing about them.
  const message = item.hasChildren
    ? t('notes.deleteWithChildren', { name })
    : t('notes.deleteMessage', { name });
  confirmDestructive({
    title: t('notes.deleteTitle'),
    message,
    confirmLabel: t('common.delete'),
    cancelLabel: t('common.cancel'),
    onConfirm: () => {
      removeNote(id);
      deleteDocument(id).catch((failure: unknown) => {
        notify(t('notes.deleteFailedTitle'), deletionFailureMessage(failure, 'notes.deleteScope'));
        void refresh();
      });
    },
  });
}

/** How many notes the collection holds, counted up to the limit; null when that failed. */
async function countNotes(collectionId: string): Promise<number | null> {
  try {
    return (await listDocuments({ collectionId, limit: NOTE_COUNT_LIMIT })).length;
  } catch {
    return null;
  }
}

export interface CollectionDeletion {
  collection: ManagedCollection;
  /** The user's own collection, which holds the to-do list and is never deleted from here. */
  ownCollectionId: string | null;
  removeCollection: (id: string) => void;
}

/** Counts what goes with the collection, asks, and deletes it. */
export async function deleteCollectionAsked({
  collection,
  ownCollectionId,
  removeCollection,
}: CollectionDeletion): Promise<void> {
  if (collection.id === ownCollectionId) {
    notify(t('collections.deleteProtectedTitle'), t('collections.deleteProtected'));
    return;
  }
  const message = collectionDeletionMessage(await countNotes(collection.id));
  confirmDestructive({
    title: t('collections.deleteTitle', { name: withEmoji(collection.icon, collection.name) }),
    message,
    confirmLabel: t('common.delete'),
    cancelLabel: t('common.cancel'),
    onConfirm: () => {
      deleteCollection(collection.id).then(
        () => removeCollection(collection.id),
        (failure: unknown) =>
          notify(
            t('collections.deleteFailedTitle'),
            deletionFailureMessage(failure, 'collections.deleteScope'),
          ),
      );
    },
  });
}

export interface CollectionMenu extends CollectionDeletion {
  /** Opens the sharing dialog for the collection; without one, sharing is not offered. */
  share?: (collection: ManagedCollection) => void;
}

/** The actions a collection chip offers, or the guest message when none is allowed. */
export function offerCollectionActions({ share, ...deletion }: CollectionMenu): void {
  const { collection } = deletion;
  const canShare = collection.canManage !== false;
  const canDelete = collection.canDelete !== false;
  if (!canShare && !canDelete) {
    notify(t('collections.guestTitle'), t('collections.guest'));
    return;
  }
  const choices = [];
  if (canShare && share) {
    choices.push({ label: t('collections.share'), onPress: () => share(collection) });
  }
  if (canDelete) {
    choices.push({
      label: t('collections.delete'),
      destructive: true,
      onPress: () => void deleteCollectionAsked(deletion),
    });
  }
  if (choices.length === 0) return;
  chooseAction({
    title: withEmoji(collection.icon, collection.name),
    choices,
    cancelLabel: t('common.cancel'),
  });
}

export interface NoteMenu extends NoteDeletion {
  onNewChild: (item: ListItem) => void;
}

/** The actions a row offers: a note inside it, or deleting it. */
export function offerNoteActions({ onNewChild, ...deletion }: NoteMenu): void {
  const { item } = deletion;
  chooseAction({
    title: item.document.title.trim()
      ? withEmoji(item.document.icon, item.document.title)
      : t('common.untitled'),
    choices: [
      { label: t('notes.newChild'), onPress: () => onNewChild(item) },
      { label: t('notes.deleteLabel'), destructive: true, onPress: () => deleteNote(deletion) },
    ],
    cancelLabel: t('common.cancel'),
  });
}
