import { useEffect, useLayoutEffect, useState, useSyncExternalStore } from 'react';
import { claimDocument } from '../sync/claims';
import type { NudgeKind } from '../sync/liveRules';
import { POLL_INTERVAL_MS, pollInterval } from '../sync/pollRules';
import { usePoll } from '../sync/usePoll';
import { registerRemoteEditor } from './remoteEditors';
import {
  INITIAL_VIEW,
  TodoDocController,
  type TodoChange,
  type TodoDocStatus,
  type TodoDocView,
} from './todoDocController';
import type { TodoDoc } from './todoDoc';
import { schedulePublishWatchSnapshot } from './watchBridge';

export interface TodoDocOptions {
  /** The to-do document; nothing is loaded without one. */
  documentId: string | null;
  /** Loading and polling wait until this is true; defaults to true. */
  enabled?: boolean;
  /** The to-do screen is the one shown; defaults to true. */
  visible?: boolean;
  /** The user is in an editor or a dialog, so changes from the server wait; defaults to false. */
  busy?: boolean;
  pollIntervalMs?: number;
  /** Told when Outline reports that the document no longer exists. */
  onDocumentGone?: (documentId: string) => void;
}

export interface TodoDocState {
  doc: TodoDoc | null;
  title: string;
  status: TodoDocStatus;
  error: string | null;
  refreshing: boolean;
  /** Shows a local change at once and saves it shortly after. Ignored while nothing is shown. */
  mutate: (change: TodoChange) => void;
  /** Writes what is pending, then loads the document again. */
  refresh: () => Promise<void>;
}

const LIVE_KINDS: readonly NudgeKind[] = ['documents'];

const subscribeToNothing = () => () => undefined;
const initialView = () => INITIAL_VIEW;
const ignoreChange = () => undefined;
const refreshNothing = async () => undefined;
const pollNothing = () => undefined;

interface Held {
  documentId: string | null;
  controller: TodoDocController | null;
}

const hold = (documentId: string | null): Held => ({
  documentId,
  controller: documentId ? new TodoDocController(documentId) : null,
});

/** Keeps the to-do document shown, saved and in step with Outline. */
export function useTodoDoc({
  documentId,
  enabled = true,
  visible = true,
  busy = false,
  pollIntervalMs = POLL_INTERVAL_MS,
  onDocumentGone,
}: TodoDocOptions): TodoDocState {
  // One controller per document id; a new id starts from nothing.
  const [held, setHeld] = useState(() => hold(documentId));
  if (held.documentId !== documentId) setHeld(hold(documentId));
  const { controller } = held;

  const view: TodoDocView = useSyncExternalStore(
    controller?.subscribe ?? subscribeToNothing,
    controller?.getView ?? initialView,
  );

  // While the controller lives, the background replay leaves this document's outbox entry to it.
  // A layout effect, so the controller is attached before the start below runs.
  useLayoutEffect(() => {
    if (!controller) return;
    const detach = controller.attach();
    const release = claimDocument(controller.documentId);
    const unregister = registerRemoteEditor(controller.documentId, controller.remoteEdit);
    return () => {
      unregister();
      release();
      detach();
    };
  }, [controller]);

  useLayoutEffect(() => {
    controller?.setDocumentGoneHandler(onDocumentGone);
  }, [controller, onDocumentGone]);

  useLayoutEffect(() => {
    controller?.setBusy(busy);
  }, [controller, busy]);

  useLayoutEffect(() => {
    controller?.setVisible(visible);
  }, [controller, visible]);

  // A layout effect starts this before the frame is painted rather than after it: each step
  // from page load to the list on screen would otherwise wait for a paint.
  useLayoutEffect(() => {
    if (controller && enabled) controller.start();
  }, [controller, enabled]);

  const { doc, title } = view;
  useEffect(() => {
    const text = controller?.shownDocumentText;
    if (controller && doc && text !== null && text !== undefined) {
      schedulePublishWatchSnapshot(controller.documentId, title, text);
    }
  }, [controller, doc, title]);

  usePoll(controller?.poll ?? pollNothing, {
    enabled: enabled && pollIntervalMs > 0 && controller !== null,
    intervalMs: pollInterval({ quiet: view.quiet, baseMs: pollIntervalMs }),
    onWake: controller?.wake,
    liveKinds: LIVE_KINDS,
  });

  return {
    doc: view.doc,
    title: view.title,
    status: view.status,
    error: view.error,
    refreshing: view.refreshing,
    mutate: controller?.mutate ?? ignoreChange,
    refresh: controller?.refresh ?? refreshNothing,
  };
}
