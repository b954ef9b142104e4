// Keeps the to-do document on screen and in step with Outline: the device copy first, then the
// server's; every local change shown at once, kept in the outbox at once, and written whole
// after a quiet moment; changes made elsewhere picked up by polling when nobody is in the way.
// A write names the revision of the server copy the text was built on; when the document moved
// on meanwhile, the local changes are merged into the newer copy and written again, so a change
// made elsewhere is never overwritten.
// Everything here runs on the page's single event loop; the only interleaving is between the
// awaits, so each continuation checks that its answer is still wanted.

import { NetworkError, isPassingTrouble } from '../foundation/errors';
import { failureText } from '../foundation/network';
import { fetchDocumentById, updateDocumentById } from '../foundation/outline';
import type { OutlineDocument } from '../foundation/outlineTypes';
import { t } from '../foundation/text';
import {
  cacheDocument,
  cachedDocument,
  clearWrite,
  pendingWrite,
  queueWrite,
  type OutboxEntry,
} from '../sync/offlineStore';
import { shouldApply, shouldPoll } from '../sync/pollRules';
import { refreshSyncState } from '../sync/syncState';
import { isDocumentGone } from './personalSpace';
import type { RemoteEditor } from './remoteEditors';
import { withStableIds } from './stableIds';
import {
  MAX_CONFLICT_ROUNDS,
  baseAfterWrite,
  baseFields,
  baseOf,
  conflictBackoffMs,
  entryBase,
  isDocumentConflict,
  type TodoBase,
} from './todoBase';
import type { TodoDoc } from './todoDoc';
import { mergeTodoText } from './todoMerge';
import { parseTodoDoc, serializeTodoDoc } from './todoText';

/** Quiet time after the last local change before it is written. */
export const SAVE_DEBOUNCE_MS = 800;
/** Pause between two writes of one save run. */
export const WRITE_GAP_MS = 800;
/** The title shown until a copy of the document has been loaded. */
export const PLACEHOLDER_TITLE = 'TODO';

export type TodoDocStatus = 'loading' | 'synced' | 'dirty' | 'saving' | 'offline' | 'error';
export type SaveOutcome = 'saved' | 'offline' | 'error';
/** A local change: normally one of the list operations, which return the same value for a no-op. */
export type TodoChange = (doc: TodoDoc) => TodoDoc;

/** What the screen shows, replaced as a whole on every change. */
export interface TodoDocView {
  readonly doc: TodoDoc | null;
  readonly title: string;
  readonly status: TodoDocStatus;
  /** Message of the last failure while `status` is "error". */
  readonly error: string | null;
  /** A refresh asked for by the user is running. */
  readonly refreshing: boolean;
  /** Polls in a row that found nothing new or failed; widens the poll interval. */
  readonly quiet: number;
}

export const INITIAL_VIEW: TodoDocView = {
  doc: null,
  title: PLACEHOLDER_TITLE,
  status: 'loading',
  error: null,
  refreshing: false,
  quiet: 0,
};

interface ServerCopy {
  readonly title: string;
  readonly text: string;
  readonly base: TodoBase;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Controller of one to-do document, alive while the screen shows that document. */
export class TodoDocController {
  private view: TodoDocView = INITIAL_VIEW;
  private readonly listeners = new Set<() => void>();
  /** The shown document written as text. */
  private shownText: string | null = null;
  /** The latest local text the server has not confirmed. */
  private pending: string | null = null;
  /** The text most recently shown, whatever its source; what a poll compares against. */
  private lastSeen: string | null = null;
  /** The newest server copy a poll found while applying it was not allowed. */
  private deferred: ServerCopy | null = null;
  /** The server copy the shown text was built on; null when not known. */
  private base: TodoBase | null = null;
  /** The last save run ended because the document kept moving on; polls try again. */
  private keptMoving = false;
  /** The last save run ended on trouble that passes (a 5xx, an expired sign-in); polls retry. */
  private passingTrouble = false;
  /** Save runs waiting for the user to finish, before they change the list under them. */
  private freeWaiters: (() => void)[] = [];
  /** Writes that succeeded so far; tells a poll that its copy predates one. */
  private writes = 0;
  private saveRun: Promise<SaveOutcome> | null = null;
  private debounce: ReturnType<typeof setTimeout> | undefined;
  /** Drops the answers of a load that a newer load has replaced. */
  private loadSerial = 0;
  private attached = false;
  private busy = false;
  private visible = true;
  private onGone: ((documentId: string) => void) | undefined;

  constructor(readonly documentId: string) {}

  readonly getView = (): TodoDocView => this.view;

  /** The shown document written as text, or null while nothing is shown. */
  get shownDocumentText(): string | null {
    return this.shownText;
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /**
   * Starts answering for the document; the returned function stops it. A stopped controller
   * changes nothing any more: late answers are dropped and the pending write timer is cancelled
   * (the unsent text is in the outbox already).
   */
  attach(): () => void {
    this.attached = true;
    return () => {
      this.attached = false;
      this.loadSerial += 1;
      this.cancelDebounce();
      this.releaseWaiters();
    };
  }

  /** Who to tell when Outline says that the document is gone. */
  setDocumentGoneHandler(handler: ((documentId: string) => void) | undefined): void {
    this.onGone = handler;
  }

  /** Whether the user is in a dialog or an editor; a server copy found meanwhile waits. */
  setBusy(busy: boolean): void {
    const done = this.busy && !busy;
    this.busy = busy;
    if (!done) return;
    const copy = this.deferred;
    this.deferred = null;
    // With local text waiting, its write finds the newer copy and merges into it.
    if (copy && this.pending === null) this.apply(copy);
    this.releaseWaiters();
  }

  setVisible(visible: boolean): void {
    const shown = visible && !this.visible;
    this.visible = visible;
    if (shown) this.update({ quiet: 0 });
  }

  /** The application came back, or the live channel dropped: poll at the full rate again. */
  readonly wake = (): void => {
    this.update({ quiet: 0 });
  };

  /** Shows "loading" and loads; a failure becomes the "error" status. */
  start(): void {
    if (!this.attached) return;
    this.update({ status: 'loading' });
    this.load().catch((failure: unknown) => {
      this.update({ status: 'error', error: failureText(failure) });
    });
  }

  readonly mutate = (change: TodoChange): void => {
    const doc = this.view.doc;
    if (!this.attached || !doc) return;
    const next = change(doc);
    if (next !== doc) this.markDirty(next);
  };

  /** Writes what is pending at once, then loads again. */
  readonly refresh = async (): Promise<void> => {
    if (!this.attached) return;
    this.cancelDebounce();
    this.update({ refreshing: true, quiet: 0 });
    try {
      if ((await this.save()) === 'saved') await this.load();
    } catch (failure) {
      this.update({ status: 'error', error: failureText(failure) });
    } finally {
      this.update({ refreshing: false });
    }
  };

  /** One poll: fetch, and show the server's copy when it is new and nobody is in the way. */
  readonly poll = async (): Promise<void> => {
    if (!this.attached) return;
    // Text kept back for lack of a network, because the document kept moving on or for trouble
    // that passes (the server's, an expired sign-in) goes out again at the poll's pace, as the "waiting" badge promises; a
    // write the server refused waits for the user.
    const retry = this.view.status === 'offline' || this.keptMoving || this.passingTrouble;
    if (this.pending !== null && retry) {
      if ((await this.save()) !== 'saved') this.update({ quiet: this.view.quiet + 1 });
      return;
    }
    const allowed = shouldPoll({
      status: this.view.status,
      active: true,
      visible: this.visible,
      hasPendingWrite: this.pending !== null,
    });
    if (!allowed) return;
    const writesBefore = this.writes;
    let copy: ServerCopy;
    try {
      copy = await this.fetch();
    } catch {
      this.update({ quiet: this.view.quiet + 1 });
      return;
    }
    // A write that ended while the copy was on its way made it older than what is shown.
    if (this.writes !== writesBefore) return;
    if (copy.text === this.lastSeen) {
      // The same text, perhaps at a newer revision: the next write names that one.
      if (this.pending === null) this.base = copy.base;
      this.update({ quiet: this.view.quiet + 1 });
    } else if (shouldApply({ busy: this.busy, hasPendingWrite: this.pending !== null })) {
      this.apply(copy, { quiet: 0 });
    } else {
      // Text pending now was typed while the copy was on its way: its write merges into the
      // server's copy, so this one must not be shown later, when it would undo that text.
      this.deferred = this.pending === null ? copy : null;
      this.update({ quiet: 0 });
    }
  };

  /**
   * Edits the document on behalf of another part of the system: the transformation gets the
   * latest local text and its result is handled like a local change.
   */
  readonly remoteEdit: RemoteEditor = (transform) => {
    const base = this.pending ?? this.shownText;
    if (!this.attached || base === null) return 'unavailable';
    const text = transform(base);
    if (text === null || text === undefined) return 'nothing';
    const parsed = parseTodoDoc(text);
    this.markDirty(this.view.doc ? withStableIds(this.view.doc, parsed) : parsed);
    return 'applied';
  };

  /** Writes what is pending; joins the run in progress if there is one. */
  save(): Promise<SaveOutcome> {
    this.saveRun ??= this.runSave();
    return this.saveRun;
  }

  async load(): Promise<void> {
    const serial = ++this.loadSerial;
    const current = () => this.attached && serial === this.loadSerial;
    const [cached, entry] = await Promise.all([
      cachedDocument(this.documentId),
      pendingWrite(this.documentId),
    ]);
    if (!current()) return;

    // Text left in the outbox is the user's latest and is shown rather than any copy of the
    // server's; its write goes on top of the copy it was built on.
    if (entry && this.pending === null) {
      this.pending = entry.text;
      this.base = entryBase(entry);
    } else if (cached && this.pending === null) {
      this.base = baseOf(cached);
    }
    const copyShown = cached !== null || this.pending !== null;
    if (copyShown) {
      this.update({
        title: cached?.title ?? this.view.title,
        doc: this.shown(this.pending ?? cached!.text),
        status: this.pending !== null ? this.waitingStatus() : 'synced',
        error: null,
      });
    }

    let fetched: ServerCopy;
    try {
      fetched = await this.fetch();
    } catch (failure) {
      if (!current()) return;
      // Without a network the device copy stays on screen as it is.
      if (failure instanceof NetworkError && copyShown) return;
      throw failure;
    }
    if (!current()) return;
    const local = this.pending;
    if (local === null) this.base = fetched.base;
    this.update({
      title: fetched.title,
      doc: this.shown(local ?? fetched.text),
      status: local !== null ? this.waitingStatus() : 'synced',
      error: null,
    });
    // Text an earlier run left unsent goes out now rather than with the next change.
    if (local !== null && !this.saveRun && this.debounce === undefined) void this.save();
  }

  private update(change: Partial<TodoDocView>): void {
    if (!this.attached) return;
    // A change to values the view already holds keeps the view, so the screen draws nothing.
    const fields = Object.keys(change) as (keyof TodoDocView)[];
    if (fields.every((field) => change[field] === this.view[field])) return;
    this.view = { ...this.view, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  /** The status of local text that waits with no write going on or coming. */
  private waitingStatus(): TodoDocStatus {
    if (this.saveRun) return 'saving';
    return this.debounce !== undefined ? 'dirty' : 'offline';
  }

  /**
   * The document to show for `text`: the shown one when it already reads so, otherwise the new
   * one with the ids of the shown rows carried over, so unchanged rows keep their identity.
   */
  private shown(text: string): TodoDoc {
    this.lastSeen = text;
    const current = this.view.doc;
    if (current && this.shownText === text) return current;
    const parsed = parseTodoDoc(text);
    const doc = current ? withStableIds(current, parsed) : parsed;
    this.shownText = serializeTodoDoc(doc);
    return doc;
  }

  private apply(copy: ServerCopy, change: Partial<TodoDocView> = {}): void {
    this.base = copy.base;
    this.update({
      ...change,
      title: copy.title,
      doc: this.shown(copy.text),
      status: 'synced',
      error: null,
    });
  }

  private markDirty(doc: TodoDoc): void {
    const text = serializeTodoDoc(doc);
    this.shownText = text;
    this.pending = text;
    this.lastSeen = text;
    // A server copy held back until now would undo this change if shown; the write of this
    // change merges it in instead.
    this.deferred = null;
    this.update({ doc, status: 'dirty', quiet: 0 });
    // Stored at once, so that text typed just before the page goes away is not lost.
    queueWrite(this.outboxEntry(text)).catch(() => undefined);
    this.cancelDebounce();
    this.debounce = setTimeout(() => {
      this.debounce = undefined;
      void this.save();
    }, SAVE_DEBOUNCE_MS);
  }

  private cancelDebounce(): void {
    clearTimeout(this.debounce);
    this.debounce = undefined;
  }

  private outboxEntry(text: string): OutboxEntry {
    return {
      documentId: this.documentId,
      text,
      ...baseFields(this.base),
      queuedAt: Date.now(),
      attempts: 0,
    };
  }

  /** Resolves once the user is out of every dialog and editor (or the controller stopped). */
  private whenFree(): Promise<void> {
    if (!this.busy || !this.attached) return Promise.resolve();
    return new Promise((resolve) => this.freeWaiters.push(resolve));
  }

  private releaseWaiters(): void {
    const waiters = this.freeWaiters;
    this.freeWaiters = [];
    for (const resolve of waiters) resolve();
  }

  private async runSave(): Promise<SaveOutcome> {
    try {
      return await this.writePending();
    } finally {
      // The await above always yields, so this runs after `save` has remembered the run.
      this.saveRun = null;
    }
  }

  private async writePending(): Promise<SaveOutcome> {
    this.keptMoving = false;
    this.passingTrouble = false;
    let first = true;
    let conflicts = 0;
    // The last write found the document moved on (or no base is known): the pending text is
    // merged into the server's current copy before it is written again.
    let behind = false;
    while (this.attached && this.pending !== null) {
      if (!first) {
        await pause(conflicts > 0 ? conflictBackoffMs(conflicts) : WRITE_GAP_MS);
        if (!this.attached || this.pending === null) break;
      }
      first = false;
      this.update({ status: 'saving' });
      if (behind || this.base === null) {
        const stopped = await this.catchUp();
        if (stopped) return stopped;
        behind = false;
        if (!this.attached || this.pending === null) break;
      }
      const text = this.pending;
      const base = this.base;
      try {
        await queueWrite(this.outboxEntry(text));
      } catch {
        // Not kept on the device; the write itself goes out all the same.
      }
      let answer: OutlineDocument;
      try {
        answer = await updateDocumentById(this.documentId, {
          text,
          lastRevision: base?.revision ?? undefined,
        });
      } catch (failure) {
        if (isDocumentGone(failure)) this.gone();
        if (!isDocumentConflict(failure)) return this.failed(failure);
        conflicts += 1;
        if (conflicts > MAX_CONFLICT_ROUNDS) {
          this.keptMoving = true;
          this.update({ status: 'error', error: t('todo.keptMoving') });
          return 'error';
        }
        behind = true;
        continue;
      }
      conflicts = 0;
      this.writes += 1;
      this.base = baseAfterWrite(answer, text);
      // A change made while the write was out is still pending and goes with the next one.
      if (this.pending === text) {
        this.pending = null;
        await clearWrite(this.documentId);
        void refreshSyncState();
      }
    }
    this.update({ status: 'synced', error: null });
    return 'saved';
  }

  /**
   * Brings the pending text up to the server's current copy: fetches it and merges the local
   * changes into it, then shows the result. It waits until the user is out of every dialog and
   * editor, so the list does not change under them. Returns the run's outcome if it must end.
   */
  private async catchUp(): Promise<SaveOutcome | null> {
    let copy: ServerCopy;
    do {
      await this.whenFree();
      if (!this.attached) return null;
      try {
        copy = await this.fetch();
      } catch (failure) {
        return this.failed(failure);
      }
      // Busy again while the copy was on its way: wait once more, and fetch a fresh one then.
    } while (this.busy && this.attached);
    const local = this.pending;
    if (!this.attached || local === null) return null;
    const merged = mergeTodoText(this.base, local, copy.text);
    this.base = copy.base;
    this.deferred = null;
    if (merged === copy.text) {
      // Everything typed here is on the server already.
      this.pending = null;
      this.apply(copy);
      await clearWrite(this.documentId);
      void refreshSyncState();
      return null;
    }
    this.update({ title: copy.title, doc: this.shown(merged) });
    this.pending = this.shownText;
    return null;
  }

  /** Ends a save run after a failure other than a conflict; the text stays pending. */
  private failed(failure: unknown): SaveOutcome {
    if (failure instanceof NetworkError) {
      this.update({ status: 'offline', error: null });
      void refreshSyncState();
      return 'offline';
    }
    this.passingTrouble = isPassingTrouble(failure);
    this.update({ status: 'error', error: failureText(failure) });
    return 'error';
  }

  /** Reads the server's copy and keeps it as the device copy. */
  private async fetch(): Promise<ServerCopy> {
    let document: OutlineDocument;
    try {
      document = await fetchDocumentById(this.documentId);
    } catch (failure) {
      if (isDocumentGone(failure)) this.gone();
      throw failure;
    }
    if (isDocumentGone(document)) {
      this.gone();
      throw new Error(t('common.loadError'));
    }
    // An answer without a body is not a document that could be shown or saved over.
    if (typeof document?.text !== 'string') throw new Error(t('common.loadError'));
    const title = typeof document.title === 'string' ? document.title : PLACEHOLDER_TITLE;
    const base = baseOf(document);
    void cacheDocument({
      id: this.documentId,
      title,
      text: document.text,
      revision: base.revision,
      updatedAt: document.updatedAt,
    });
    return { title, text: document.text, base };
  }

  private gone(): void {
    if (this.attached) this.onGone?.(this.documentId);
  }
}
