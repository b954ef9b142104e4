// Shows a note read-only until the note editor takes its place: the same props as the editor's
// screen, so NotesScreen renders one or the other from one line.

import { ChevronLeft } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import { Centered } from '../../foundation/Centered';
import { NetworkError } from '../../foundation/errors';
import { FONTS } from '../../foundation/fonts';
import { failureText } from '../../foundation/network';
import { createDocument, fetchDocumentById } from '../../foundation/outline';
import { formatRelative } from '../../foundation/relativeTime';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import { cachedDocument } from '../../sync/offlineStore';
import { ErrorState } from '../../todo/ErrorState';
import { NoteBody } from './NoteBody';

export interface NoteScreenProps {
  /** The note to show; null makes a new one in the collection (and under the parent) given. */
  id: string | null;
  collectionId: string | null;
  parentDocumentId: string | null;
  onClose: () => void;
  /** Told once a new note exists on the server. */
  onChanged: () => void;
  visible: boolean;
}

interface Shown {
  title: string;
  text: string;
  updatedAt: string | null;
}

type State =
  { kind: 'loading' } | { kind: 'error'; message: string } | { kind: 'shown'; note: Shown };

export function ReadOnlyNote({
  id,
  collectionId,
  parentDocumentId,
  onClose,
  onChanged,
  visible,
}: NoteScreenProps) {
  const palette = useTheme();
  const [state, setState] = useState<State>({ kind: 'loading' });
  const [attempt, setAttempt] = useState(0);
  // One creation per new note, even when effects run twice.
  const creation = useRef<Promise<string> | null>(null);
  const latestChanged = useRef(onChanged);
  useEffect(() => {
    latestChanged.current = onChanged;
  });

  useEffect(() => {
    let current = true;
    const load = async (): Promise<Shown> => {
      let noteId = id;
      if (noteId === null) {
        creation.current ??= createDocument({
          title: '',
          text: '',
          collectionId,
          parentDocumentId,
        }).then((created) => {
          latestChanged.current();
          return created.id;
        });
        noteId = await creation.current;
      }
      try {
        const document = await fetchDocumentById(noteId);
        return {
          title: document.title ?? '',
          text: document.text ?? '',
          updatedAt: document.updatedAt ?? null,
        };
      } catch (failure) {
        const cached = failure instanceof NetworkError ? await cachedDocument(noteId) : null;
        if (!cached) throw failure;
        return { title: cached.title, text: cached.text, updatedAt: cached.updatedAt };
      }
    };
    load().then(
      (note) => current && setState({ kind: 'shown', note }),
      (failure: unknown) => {
        if (id === null) creation.current = null;
        if (current) setState({ kind: 'error', message: failureText(failure) });
      },
    );
    return () => {
      current = false;
    };
  }, [id, collectionId, parentDocumentId, attempt]);

  const retry = useCallback(() => {
    setState({ kind: 'loading' });
    setAttempt((count) => count + 1);
  }, []);

  // Escape goes back to the list, as the back button does.
  useEffect(() => {
    if (!visible) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [visible, onClose]);

  return (
    <div style={{ flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column' }}>
      <header
        style={{ display: 'flex', alignItems: 'center', padding: '10px 14px 4px', flexShrink: 0 }}
      >
        <button
          type="button"
          aria-label={t('notes.backLabel')}
          onClick={onClose}
          style={{
            display: 'flex',
            alignItems: 'center',
            gap: 2,
            border: 'none',
            background: 'transparent',
            padding: 6,
            cursor: 'pointer',
            color: palette.accent,
            fontFamily: FONTS.mono,
            fontSize: 13,
          }}
        >
          <ChevronLeft size={18} aria-hidden />
          {t('notes.back')}
        </button>
      </header>
      {state.kind === 'loading' ? (
        <Centered>
          <BusyIndicator size="large" color={palette.accent} label={t('sync.loading')} />
        </Centered>
      ) : state.kind === 'error' ? (
        <ErrorState message={state.message} onRetry={retry} />
      ) : (
        <article
          style={{
            flex: 1,
            minHeight: 0,
            overflowY: 'auto',
            padding: '8px 20px 40px',
            color: palette.ink,
          }}
        >
          <h1
            style={{ margin: 0, fontFamily: FONTS.display, fontSize: 24, overflowWrap: 'anywhere' }}
          >
            {state.note.title || t('common.untitled')}
          </h1>
          {state.note.updatedAt ? (
            <div
              style={{
                margin: '4px 0 16px',
                fontFamily: FONTS.mono,
                fontSize: 11,
                color: palette.faint,
              }}
            >
              {t('notes.updated', { when: formatRelative(state.note.updatedAt) })}
            </div>
          ) : null}
          <NoteBody markdown={state.note.text} />
        </article>
      )}
    </div>
  );
}
