// Keeps one open note on screen and in step with Outline: the device copy first, then the
// server's; every edit shown at once, kept in the outbox at once and written after a pause in
// typing; a revision check before writing over a copy that may have changed elsewhere; changes
// made elsewhere picked up by polling while the user is not typing. Everything runs on the page's
// single event loop; the only interleaving is between the awaits, so each continuation checks
// that its answer is still wanted.

import { NetworkError, OutlineHttpError, isPassingTrouble } from '../../foundation/errors';
import { failureText } from '../../foundation/network';
import { createDocument, fetchDocumentById, updateDocumentById } from '../../foundation/outline';
import type { OutlineDocument } from '../../foundation/outlineTypes';
import { t } from '../../foundation/text';
import { claimDocument } from '../../sync/claims';
import {
  cacheDocument,
  cachedDocument,
  clearWrite,
  pendingWrite,
  queueWrite,
  type CachedDocument,
  type OutboxEntry,
} from '../../sync/offlineStore';
import { shouldPoll, type DocumentSyncStatus } from '../../sync/pollRules';
import { refreshSyncState } from '../../sync/syncState';

/** Pause after the last edit before saving, and between two passes of a save loop. */
export const SAVE_DEBOUNCE_MS = 800;
/** A save reads the server's revision first when the last check is at least this old. */
export const REVISION_CHECK_INTERVAL_MS = 10_000;
/** A change found by polling waits until the last local edit is at least this old. */
export const REMOTE_QUIET_MS = 15_000;

export type NoteStatus = DocumentSyncStatus;
export type SaveResult = 'saved' | 'offline' | 'error' | 'conflict';

/** The copy of the document last adopted from the server or the device. */
export interface NoteDocument {
  readonly id: string;
  readonly title: string;
  readonly text: string;
  readonly revision: number | null;
  readonly updatedAt: string;
  readonly collectionId: string | null;
  readonly parentDocumentId: string | null;
}

/** What the screen shows, replaced as a whole on every change. */
export interface NoteEditorView {
  readonly document: NoteDocument | null;
  readonly title: string;
  readonly text: string;
  /** Goes up each time the title and body are replaced from outside the editor. */
  readonly sourceVersion: number;
  readonly status: NoteStatus;
  readonly error: string | null;
  /** Polls in a row that found nothing new; widens the poll interval. */
  readonly quiet: number;
}

/** Where the note is: an existing document, or where a new one is to be created. */
export interface NoteTarget {
  readonly id?: string | null;
  readonly collectionId?: string | null;
  readonly parentDocumentId?: string | null;
}

interface Content {
  readonly title: string;
  readonly text: string;
}

const sameContent = (a: Content | null, b: Content | null): boolean =>
  a !== null && b !== null && a.title === b.title && a.text === b.text;

/** The copy as the editor keeps it: absent fields read as empty, as none, or as now. */
function noteDocument(copy: Partial<OutlineDocument> & { id: string }): NoteDocument {
  return {
    id: copy.id,
    title: typeof copy.title === 'string' ? copy.title : '',
    text: typeof copy.text === 'string' ? copy.text : '',
    revision: typeof copy.revision === 'number' ? copy.revision : null,
    updatedAt: typeof copy.updatedAt === 'string' ? copy.updatedAt : '',
    collectionId: copy.collectionId ?? null,
    parentDocumentId: copy.parentDocumentId ?? null,
  };
}

function storedRecord(document: NoteDocument): CachedDocument {
  return {
    id: document.id,
    title: document.title,
    text: document.text,
    revision: document.revision,
    updatedAt: document.updatedAt,
    collectionId: document.collectionId,
    parentDocumentId: document.parentDocumentId,
  };
}

/** Controller of one open note, alive while its screen is. */
export class NoteEditorController {
  private view: NoteEditorView;
  private readonly listeners = new Set<() => void>();
  private documentId: string | null;
  private knownRevision: number | null = null;
  /** The title and body the server has not confirmed yet. */
  private pending: Content | null = null;
  private saveRun: Promise<SaveResult> | null = null;
  private debounce: ReturnType<typeof setTimeout> | undefined;
  /** Set by `overwrite`: the next write skips the revision check, and goes over a conflict. */
  private overwriteNext = false;
  /** When a copy was last adopted or the revision last checked; 0 after the device copy. */
  private lastCheck = 0;
  private flushing = false;
  /** Ends the pause between two save passes early, when a flush starts. */
  private endPause: (() => void) | null = null;
  private lastEdit = Number.NEGATIVE_INFINITY;
  /**
   * The title and body of the server copy last adopted, in the server's own form (Outline
   * rewrites the Markdown it stores and moves its revision without a change of content). A
   * server copy equal to this one is not a change made elsewhere, whatever its revision says.
   */
  private adopted: Content | null = null;
  /**
   * While a conflict waits for the user's choice nothing is written; this is the revision the
   * unsaved text started from, which its outbox entries keep, so that nothing replays them over
   * the other change either.
   */
  private conflictBase: { revision: number | null } | null = null;
  /** The last save ended on trouble that passes (a 5xx, an expired sign-in); polls retry. */
  private passingTrouble = false;
  private loadSerial = 0;
  private attached = false;
  private visible = true;
  private onCreated: ((document: NoteDocument) => void) | undefined;

  constructor(private readonly target: NoteTarget) {
    this.documentId = target.id ?? null;
    this.view = {
      document: null,
      title: '',
      text: '',
      sourceVersion: 0,
      status: this.documentId ? 'loading' : 'synced',
      error: null,
      quiet: 0,
    };
  }

  readonly getView = (): NoteEditorView => this.view;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** The id being edited: the one given, or the one of the document this note created. */
  get currentDocumentId(): string | null {
    return this.documentId;
  }

  /**
   * Starts answering for the note; the returned function stops it. A save already under way
   * goes on after that (its version is in the outbox), but nothing new is started.
   */
  attach(): () => void {
    this.attached = true;
    return () => {
      this.attached = false;
      this.loadSerial += 1;
      this.cancelDebounce();
    };
  }

  setCreatedHandler(handler: ((document: NoteDocument) => void) | undefined): void {
    this.onCreated = handler;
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

  /** Loads the note when it has an id. */
  start(): void {
    if (!this.attached || !this.documentId) return;
    void this.load(this.documentId);
  }

  readonly setTitle = (title: string): void => {
    this.edit({ title, text: this.view.text });
  };

  readonly setText = (text: string): void => {
    this.edit({ title: this.view.title, text });
  };

  /** Saves at once, without the pauses between passes; resolves to the save result. */
  readonly flush = async (): Promise<SaveResult> => {
    this.cancelDebounce();
    this.flushing = true;
    this.endPause?.();
    try {
      let result = await this.save();
      // The loop that was joined may have passed its last look before the latest edit.
      if (result === 'saved' && this.pending !== null) result = await this.save();
      return result;
    } finally {
      this.flushing = false;
    }
  };

  /** Drops the local changes and shows the server's copy. */
  readonly reload = async (): Promise<void> => {
    this.cancelDebounce();
    this.pending = null;
    this.conflictBase = null;
    this.overwriteNext = false;
    const id = this.documentId;
    if (!id || !this.attached) return;
    const serial = ++this.loadSerial;
    await clearWrite(id);
    void refreshSyncState();
    this.update({ status: 'loading' });
    try {
      const fetched = await fetchDocumentById(id);
      if (!this.isCurrentLoad(serial)) return;
      const document = this.adopt(fetched);
      this.store(document);
      this.show(document, { status: 'synced', error: null });
    } catch (failure) {
      if (this.isCurrentLoad(serial)) this.update({ status: 'error', error: failureText(failure) });
    }
  };

  /** Writes the local version over the server's, past the revision check. */
  readonly overwrite = (): Promise<SaveResult> => {
    this.overwriteNext = true;
    this.pending ??= { title: this.view.title, text: this.view.text };
    return this.save();
  };

  /**
   * One poll: fetch, and show the server's copy when it changed and the user is not typing. A
   * poll asked for while one runs joins it, so an older answer never lands after a newer one.
   */
  readonly poll = (): Promise<void> => {
    this.pollRun ??= this.runPoll().finally(() => {
      this.pollRun = null;
    });
    return this.pollRun;
  };

  private pollRun: Promise<void> | null = null;

  private async runPoll(): Promise<void> {
    const id = this.documentId;
    if (!this.attached || !id) return;
    // Text kept back for lack of a network, or for trouble that passes (the server's, an expired
    // sign-in), goes out again at the poll's pace, as the "waiting" badge promises; a write the server refused waits for
    // the user.
    const retry =
      this.view.status === 'offline' || (this.view.status === 'error' && this.passingTrouble);
    if (retry && this.pending !== null) {
      const result = await this.save();
      if (result === 'offline' || result === 'error') this.update({ quiet: this.view.quiet + 1 });
      return;
    }
    const allowed = shouldPoll({
      status: this.view.status,
      active: true,
      visible: this.visible,
      hasPendingWrite: this.pending !== null,
    });
    if (!allowed) return;
    let fetched: OutlineDocument;
    try {
      fetched = await fetchDocumentById(id);
    } catch {
      this.update({ quiet: this.view.quiet + 1 });
      return;
    }
    if (!this.attached || this.documentId !== id) return;
    const copy = noteDocument(fetched);
    // The same text as shown, or the server's own rewriting of what this editor last wrote: no
    // change made elsewhere, only a newer revision to remember.
    if (sameContent(copy, this.view) || sameContent(copy, this.adopted)) {
      this.adopt(fetched);
      this.update({ quiet: this.view.quiet + 1 });
      return;
    }
    if (this.pending !== null || Date.now() - this.lastEdit < REMOTE_QUIET_MS) {
      this.update({ quiet: 0 });
      return;
    }
    const document = this.adopt(fetched);
    this.store(document);
    this.show(document, { status: 'synced', error: null, quiet: 0 });
  }

  /** Writes what is pending; joins the loop in progress if there is one. */
  save(): Promise<SaveResult> {
    this.saveRun ??= this.runSave();
    return this.saveRun;
  }

  private async load(id: string): Promise<void> {
    const serial = ++this.loadSerial;
    this.update({ status: 'loading' });
    const [cached, entry] = await Promise.all([cachedDocument(id), pendingWrite(id)]);
    if (!this.isCurrentLoad(serial)) return;

    let document: NoteDocument | null = null;
    if (cached) {
      const adopted = this.adopt({ ...cached, id });
      document = { ...adopted, revision: adopted.revision ?? 0 };
      this.lastCheck = 0;
    }
    // Text left in the outbox is the user's latest and wins over any copy, even one lost from
    // the device.
    if (entry && this.pending === null) {
      this.pending = { title: entry.title ?? cached?.title ?? '', text: entry.text };
    }
    const shown = this.pending ?? cached;
    if (shown) {
      this.update({
        document,
        title: shown.title,
        text: shown.text,
        sourceVersion: this.view.sourceVersion + 1,
        status: this.pending !== null ? 'offline' : 'synced',
        error: null,
      });
    }
    const copyShown = shown !== null;

    let fetched: OutlineDocument;
    try {
      fetched = await fetchDocumentById(id);
    } catch (failure) {
      if (!this.isCurrentLoad(serial)) return;
      // Without a network the device copy stays, editable, with its outbox text.
      if (failure instanceof NetworkError && copyShown) return;
      this.update({ status: 'error', error: failureText(failure) });
      return;
    }
    if (!this.isCurrentLoad(serial)) return;

    const local = this.pending;
    if (local !== null) {
      const base = entry ? entry.baseRevision : this.knownRevision;
      const copy = noteDocument(fetched);
      // A different revision is a conflict only when the content changed: Outline moves its
      // revision on its own, and a copy equal to the local text needs no choice either.
      const conflict =
        copy.revision !== base && !sameContent(copy, this.adopted) && !sameContent(copy, local);
      document = this.adopt(fetched);
      if (conflict) {
        this.conflictBase = { revision: base };
        this.update({ document, status: 'conflict', error: t('notes.conflict') });
        return;
      }
      this.store(document);
      if (!sameContent(copy, local)) {
        this.update({ document });
        void this.save();
        return;
      }
      // The server already holds the local text (its last write went out before the app
      // stopped): nothing left to send.
      this.pending = null;
      await clearWrite(id);
      void refreshSyncState();
      if (this.isCurrentLoad(serial)) this.update({ document, status: 'synced', error: null });
      return;
    }
    const server = this.adopt(fetched);
    this.store(server);
    this.show(server, { status: 'synced', error: null });
  }

  private edit(content: Content): void {
    if (!this.attached) return;
    this.pending = content;
    this.lastEdit = Date.now();
    this.update({
      title: content.title,
      text: content.text,
      status: this.view.status === 'conflict' ? 'conflict' : 'dirty',
    });
    // Kept on the device at once, so that text typed just before the app goes away is not lost.
    if (this.documentId) queueWrite(this.outboxEntry(this.documentId, content)).catch(() => {});
    this.cancelDebounce();
    this.debounce = setTimeout(() => {
      this.debounce = undefined;
      void this.save();
    }, SAVE_DEBOUNCE_MS);
  }

  private async runSave(): Promise<SaveResult> {
    try {
      return await this.writePending();
    } finally {
      // The await above always yields, so this runs after `save` has remembered the loop.
      this.saveRun = null;
    }
  }

  private async writePending(): Promise<SaveResult> {
    this.passingTrouble = false;
    let first = true;
    while (this.pending !== null) {
      if (!first) {
        await this.pause();
        if (this.pending === null) break;
      }
      first = false;
      const version: Content = this.pending;
      this.update({ status: 'saving' });
      const id = this.documentId;
      let release = () => {};
      if (id) {
        await queueWrite(this.outboxEntry(id, version)).catch(() => {});
        release = claimDocument(id);
      }
      let outcome: 'written' | 'conflict';
      try {
        outcome = await this.send(version);
      } catch (failure) {
        this.passingTrouble = isPassingTrouble(failure);
        // The write may have reached the server with only its answer lost (or a proxy's 5xx put
        // in its place): the next save looks at the server's copy before writing, rather than
        // writing twice.
        if (failure instanceof NetworkError || this.passingTrouble) this.lastCheck = 0;
        if (failure instanceof NetworkError && this.documentId) {
          this.update({ status: 'offline', error: null });
          void refreshSyncState();
          return 'offline';
        }
        this.update({ status: 'error', error: failureText(failure) });
        return 'error';
      } finally {
        release();
      }
      if (outcome === 'conflict') {
        this.update({ status: 'conflict', error: t('notes.conflict') });
        return 'conflict';
      }
      // An edit made while the write was out is still pending and goes with the next pass.
      if (this.pending === version) {
        this.pending = null;
        if (this.documentId) {
          await clearWrite(this.documentId);
          void refreshSyncState();
        }
      }
    }
    this.update({ status: 'synced', error: null });
    return 'saved';
  }

  /** The pause between two passes, cut short by a flush. */
  private pause(): Promise<void> {
    if (this.flushing) return Promise.resolve();
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        if (this.endPause === done) this.endPause = null;
        resolve();
      };
      const timer = setTimeout(done, SAVE_DEBOUNCE_MS);
      this.endPause = done;
    });
  }

  /** One write: creates the note on its first save, else updates it after the revision check. */
  private async send(version: Content): Promise<'written' | 'conflict'> {
    const id = this.documentId;
    if (!id) {
      const { collectionId, parentDocumentId } = this.target;
      if (!collectionId && !parentDocumentId) throw new Error(t('notes.needCollection'));
      const created = await createDocument({
        title: version.title || t('common.untitled'),
        text: version.text,
        collectionId,
        parentDocumentId,
      });
      if (typeof created?.id !== 'string' || created.id === '') {
        throw new Error(t('common.unknownError'));
      }
      const document = this.adopt(created, version);
      this.store(document);
      this.update({ document });
      this.onCreated?.(document);
      return 'written';
    }
    if (!this.overwriteNext) {
      if (this.conflictBase) return 'conflict';
      const due = Date.now() - this.lastCheck >= REVISION_CHECK_INTERVAL_MS;
      if (this.knownRevision !== null && due) {
        const checked = await this.checkServerCopy(id, version);
        if (checked !== 'write') return checked;
      }
    }
    let answer: OutlineDocument;
    try {
      answer = await updateDocumentById(id, { title: version.title, text: version.text });
    } catch (failure) {
      // Outline answers 409 when the document changed under the write: unless the change is
      // only its own revision moving, that is the conflict the revision check looks for.
      if (!(failure instanceof OutlineHttpError && failure.status === 409) || this.overwriteNext) {
        throw failure;
      }
      const checked = await this.checkServerCopy(id, version, { force: true });
      if (checked !== 'write') return checked;
      answer = await updateDocumentById(id, { title: version.title, text: version.text });
    }
    this.overwriteNext = false;
    this.conflictBase = null;
    const document = this.adopt(answer, version);
    this.store(document);
    this.update({ document });
    return 'written';
  }

  /**
   * Reads the server's copy before a write. The copy already holding `version` (an earlier write
   * whose answer was lost) counts as written; a copy whose content changed elsewhere is a
   * conflict; otherwise the write may go ahead, over a revision that only moved on its own.
   */
  private async checkServerCopy(
    id: string,
    version: Content,
    { force = false } = {},
  ): Promise<'write' | 'written' | 'conflict'> {
    const server = await fetchDocumentById(id);
    const copy = noteDocument(server);
    if (sameContent(copy, version)) {
      this.update({ document: this.adopt(server) });
      return 'written';
    }
    if (!force && copy.revision === this.knownRevision) {
      this.lastCheck = Date.now();
      return 'write';
    }
    if (!sameContent(copy, this.adopted)) {
      this.conflictBase = { revision: this.knownRevision };
      return 'conflict';
    }
    // Only the revision moved: nothing to lose by writing.
    this.update({ document: this.adopt(server) });
    return 'write';
  }

  /**
   * Takes a server (or device) copy as the one the editor knows: its id, its revision, the time,
   * and its content as the server holds it (what was sent, where the answer leaves it out).
   */
  private adopt(copy: Partial<OutlineDocument> & { id?: string }, sent?: Content): NoteDocument {
    const id = typeof copy.id === 'string' && copy.id !== '' ? copy.id : this.documentId;
    const document = noteDocument({
      ...copy,
      id: id ?? '',
      title: typeof copy.title === 'string' ? copy.title : sent?.title,
      text: typeof copy.text === 'string' ? copy.text : sent?.text,
      collectionId:
        copy.collectionId ?? this.view.document?.collectionId ?? this.target.collectionId,
      parentDocumentId:
        copy.parentDocumentId ??
        this.view.document?.parentDocumentId ??
        this.target.parentDocumentId,
    } as OutlineDocument);
    this.documentId = document.id;
    this.knownRevision = document.revision;
    this.lastCheck = Date.now();
    this.adopted = { title: document.title, text: document.text };
    this.view = { ...this.view, document };
    return document;
  }

  private show(document: NoteDocument, change: Partial<NoteEditorView>): void {
    // A copy that reads as what is shown is not re-read by the editor, so its caret stays.
    const same = document.title === this.view.title && document.text === this.view.text;
    this.update({
      ...change,
      document,
      title: document.title,
      text: document.text,
      sourceVersion: same ? this.view.sourceVersion : this.view.sourceVersion + 1,
    });
  }

  private store(document: NoteDocument): void {
    void cacheDocument(storedRecord(document));
  }

  private outboxEntry(documentId: string, content: Content): OutboxEntry {
    return {
      documentId,
      title: content.title,
      text: content.text,
      baseRevision: this.conflictBase ? this.conflictBase.revision : this.knownRevision,
      queuedAt: Date.now(),
      attempts: 0,
    };
  }

  private isCurrentLoad(serial: number): boolean {
    return this.attached && serial === this.loadSerial;
  }

  private cancelDebounce(): void {
    clearTimeout(this.debounce);
    this.debounce = undefined;
  }

  private update(change: Partial<NoteEditorView>): void {
    this.view = { ...this.view, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
