import { ChevronLeft, Share2 } from 'lucide-react';
import {
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
  type Ref,
} from 'react';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import { Centered } from '../../foundation/Centered';
import { confirmDestructive } from '../../foundation/dialogs';
import { FONTS } from '../../foundation/fonts';
import { dialogOpen, shortcutOf } from '../../foundation/shortcuts';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import { OFFLINE_SUPPORTED } from '../../sync/offlineStore';
import { SyncBadge } from '../../sync/SyncBadge';
import { ErrorState } from '../../foundation/ErrorState';
import type { AttachmentFlow } from './attachmentFlow';
import { closeNote } from './closeNote';
import { ConflictBanner } from './ConflictBanner';
import { formatRelative } from '../../foundation/relativeTime';
import { NoteEditor } from './NoteEditor';
import { useNoteEditor } from './useNoteEditor';

/** The user-timing mark set when an opened note's body is first on screen. */
export const NOTE_SHOWN_MARK = 'tarn:note-shown';

/** What the sharing dialog is opened for. */
export interface ShareTarget {
  kind: 'document';
  id: string;
  title: string;
}

export interface NoteScreenProps {
  /** An existing note; absent for a new one. */
  id?: string | null;
  /** Where a new note is created. */
  collectionId?: string | null;
  parentDocumentId?: string | null;
  /** Removes the screen. */
  onClose: () => void;
  /** The notes list may have changed: on every close, and once a new note exists. */
  onChanged: () => void;
  visible?: boolean;
  /** Opens the sharing dialog; without it there is no share button. */
  onShare?: (target: ShareTarget) => void;
  /** Picks and uploads attachments; without it the toolbar offers none. */
  attachments?: AttachmentFlow;
  ref?: Ref<NoteScreenHandle>;
}

/** What the notes screen may ask of an open note. */
export interface NoteScreenHandle {
  /**
   * Leaves the note as its back button does (last save, then leave or ask), running `then` in
   * place of `onClose` once it may go: how another note takes its place.
   */
  closeThen(then: () => void): void;
}

/** One note, full screen: header, conflict banner, and the editor or why it cannot be shown. */
export function NoteScreen({
  id = null,
  collectionId = null,
  parentDocumentId = null,
  onClose,
  onChanged,
  visible = true,
  onShare,
  attachments,
  ref,
}: NoteScreenProps) {
  const palette = useTheme();
  const latest = useRef({ onClose, onChanged });
  useLayoutEffect(() => {
    latest.current = { onClose, onChanged };
  });
  const onCreated = useCallback(() => latest.current.onChanged(), []);
  const note = useNoteEditor({ id, collectionId, parentDocumentId, onCreated, visible });
  const { document, status, flush, checkNow } = note;
  const documentId = document?.id ?? id;

  const [closing, setClosing] = useState(false);
  const closingNow = useRef(false);
  /** What leaving runs instead of `onClose`; the latest request wins. */
  const leaveTo = useRef<(() => void) | null>(null);
  const back = useCallback(
    async (then: (() => void) | null = null) => {
      leaveTo.current = then;
      if (closingNow.current) return;
      closingNow.current = true;
      setClosing(true);
      const outcome = await closeNote(flush, Boolean(documentId) && OFFLINE_SUPPORTED);
      closingNow.current = false;
      setClosing(false);
      const leave = () => {
        latest.current.onChanged();
        (leaveTo.current ?? latest.current.onClose)();
      };
      if (outcome === 'leave') {
        leave();
        return;
      }
      confirmDestructive({
        title: t('notes.unsavedTitle'),
        message: t(outcome === 'conflict' ? 'notes.unsavedConflict' : 'notes.unsavedError'),
        confirmLabel: t('notes.unsavedLeave'),
        cancelLabel: t('notes.unsavedStay'),
        onConfirm: leave,
      });
    },
    [flush, documentId],
  );
  useImperativeHandle(ref, () => ({ closeThen: (then) => void back(then) }), [back]);

  // Ctrl+S saves now; Escape or Alt+Left goes back, as the back button does; Ctrl+R or F5 looks
  // for a newer copy, also when the list beside the note has taken the key for its own refresh.
  useEffect(() => {
    if (!visible) return;
    const onKey = (event: KeyboardEvent) => {
      if (dialogOpen()) return;
      const shortcut = shortcutOf(event);
      if (shortcut === 'refresh') {
        event.preventDefault();
        void checkNow();
      }
      if (event.defaultPrevented) return;
      if (shortcut === 'save') {
        event.preventDefault();
        void flush();
      } else if (shortcut === 'back') {
        event.preventDefault();
        void back();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [visible, flush, back, checkNow]);

  // Marks the first frame with the note's body on screen, for measurements (see bench/).
  const shown = status !== 'loading' && (document !== null || id === null);
  useEffect(() => {
    if (!shown || typeof requestAnimationFrame !== 'function') return;
    const frame = requestAnimationFrame(() => performance.mark(NOTE_SHOWN_MARK));
    return () => cancelAnimationFrame(frame);
  }, [shown]);

  const updatedAt = document?.updatedAt ? formatRelative(document.updatedAt) : '';
  const meta = updatedAt ? (
    <div
      style={{
        marginTop: 4,
        fontFamily: FONTS.mono,
        fontSize: 11,
        lineHeight: '17px',
        color: palette.faint,
      }}
    >
      {t('notes.updated', { when: updatedAt })}
    </div>
  ) : null;

  let body;
  if (status === 'loading') {
    body = (
      <Centered>
        <BusyIndicator size="large" color={palette.accent} label={t('sync.loading')} />
      </Centered>
    );
  } else if (status === 'error' && !document && id) {
    body = <ErrorState message={note.error} onRetry={() => void note.reload()} />;
  } else {
    body = (
      <NoteEditor
        title={note.title}
        onTitleChange={note.setTitle}
        value={note.text}
        onChange={note.setText}
        sourceVersion={note.sourceVersion}
        autoFocusTitle={!id}
        meta={meta}
        documentId={documentId}
        attachments={attachments}
      />
    );
  }

  return (
    <div
      data-note-screen=""
      style={{
        flex: 1,
        minHeight: 0,
        display: 'flex',
        flexDirection: 'column',
        background: palette.background,
        color: palette.ink,
      }}
    >
      <header
        style={{
          display: 'flex',
          alignItems: 'center',
          gap: 14,
          padding: '8px 16px 6px 8px',
          flexShrink: 0,
        }}
      >
        <button
          type="button"
          aria-label={t('notes.backLabel')}
          aria-busy={closing}
          onClick={() => void back()}
          style={{
            display: 'inline-flex',
            alignItems: 'center',
            gap: 2,
            padding: '6px 8px',
            border: 'none',
            background: 'transparent',
            color: palette.accent,
            fontFamily: FONTS.displayMedium,
            fontSize: 15,
            cursor: 'pointer',
          }}
        >
          {closing ? (
            <BusyIndicator color={palette.accent} />
          ) : (
            <ChevronLeft size={20} aria-hidden />
          )}
          {t('notes.back')}
        </button>
        <span style={{ flex: 1 }} />
        {status !== 'loading' ? <SyncBadge status={status} error={note.error} /> : null}
        {document && onShare ? (
          <button
            type="button"
            aria-label={t('notes.shareLabel')}
            onClick={() => onShare({ kind: 'document', id: document.id, title: note.title })}
            style={{
              display: 'inline-flex',
              padding: 6,
              border: 'none',
              background: 'transparent',
              color: palette.ink,
              cursor: 'pointer',
            }}
          >
            <Share2 size={18} aria-hidden />
          </button>
        ) : null}
      </header>
      {status === 'conflict' ? (
        <ConflictBanner
          onReload={() => void note.reload()}
          onOverwrite={() => void note.overwrite()}
        />
      ) : null}
      {body}
    </div>
  );
}
