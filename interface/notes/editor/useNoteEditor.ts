import { useLayoutEffect, useState, useSyncExternalStore } from 'react';
import { claimDocument } from '../../sync/claims';
import type { NudgeKind } from '../../sync/liveRules';
import { NOTE_MAX_POLL_INTERVAL_MS, pollInterval } from '../../sync/pollRules';
import { usePoll } from '../../sync/usePoll';
import {
  NoteEditorController,
  type NoteDocument,
  type NoteStatus,
  type SaveResult,
} from './noteEditorController';

export interface NoteEditorOptions {
  /** An existing document; absent for a new note. */
  id?: string | null;
  /** Where a new note is created. */
  collectionId?: string | null;
  parentDocumentId?: string | null;
  /** Told once a new note exists on the server. */
  onCreated?: (document: NoteDocument) => void;
  /** Polling runs only while this is true; defaults to true. */
  visible?: boolean;
}

export interface NoteEditorState {
  document: NoteDocument | null;
  title: string;
  text: string;
  sourceVersion: number;
  status: NoteStatus;
  error: string | null;
  setTitle: (title: string) => void;
  setText: (text: string) => void;
  /** Saves at once; resolves to the save result. */
  flush: () => Promise<SaveResult>;
  /** Drops the local changes and loads the server's copy. */
  reload: () => Promise<void>;
  /** Writes the local version over the server's. */
  overwrite: () => Promise<SaveResult>;
}

const LIVE_KINDS: readonly NudgeKind[] = ['documents'];

interface Held {
  /** The id given when the controller was made. */
  id: string | null;
  controller: NoteEditorController;
}

/** Keeps one note shown, saved and in step with Outline. */
export function useNoteEditor({
  id = null,
  collectionId = null,
  parentDocumentId = null,
  onCreated,
  visible = true,
}: NoteEditorOptions): NoteEditorState {
  const make = (): Held => ({
    id,
    controller: new NoteEditorController({ id, collectionId, parentDocumentId }),
  });
  const [held, setHeld] = useState(make);
  // A new id is another note, unless it is the one this note was just created as.
  if (held.id !== id && held.controller.currentDocumentId !== id) setHeld(make());
  const { controller } = held;

  const view = useSyncExternalStore(controller.subscribe, controller.getView);

  useLayoutEffect(() => {
    const detach = controller.attach();
    controller.start();
    return detach;
  }, [controller]);

  useLayoutEffect(() => {
    controller.setCreatedHandler(onCreated);
  }, [controller, onCreated]);

  useLayoutEffect(() => {
    controller.setVisible(visible);
  }, [controller, visible]);

  // While the note is open, the background replay leaves its outbox entry to this controller.
  const shownId = view.document?.id ?? id;
  useLayoutEffect(() => (shownId ? claimDocument(shownId) : undefined), [shownId]);

  usePoll(controller.poll, {
    enabled: visible,
    intervalMs: pollInterval({ quiet: view.quiet, maxMs: NOTE_MAX_POLL_INTERVAL_MS }),
    onWake: controller.wake,
    liveKinds: LIVE_KINDS,
  });

  return {
    document: view.document,
    title: view.title,
    text: view.text,
    sourceVersion: view.sourceVersion,
    status: view.status,
    error: view.error,
    setTitle: controller.setTitle,
    setText: controller.setText,
    flush: controller.flush,
    reload: controller.reload,
    overwrite: controller.overwrite,
  };
}
