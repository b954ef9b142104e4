import {
  useCallback,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type KeyboardEvent,
  type ReactNode,
} from 'react';
import { notify } from '../../foundation/dialogs';
import { FONTS } from '../../foundation/fonts';
import { failureText } from '../../foundation/network';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import type { AttachmentFlow, AttachSource } from './attachmentFlow';
import { BLOCK_INPUT_ATTRIBUTE } from './BlockRow';
import { BlockList } from './BlockList';
import { TAIL_HEIGHT } from './blockStyle';
import { EditorToolbar } from './EditorToolbar';
import { focusedBlock } from './editorState';
import { LinkModal } from './LinkModal';
import { NoteEditorModel } from './noteEditorModel';
import type { LinkRequest } from './toolbarActions';
import { activeMarks } from './toolbarActions';
import { readSelection } from './visibleText';
import type { Mark } from '../format/span';
import type { Selection } from '../format/spanStyle';

export interface NoteEditorProps {
  title: string;
  onTitleChange: (title: string) => void;
  /** The Markdown body. */
  value: string;
  onChange: (markdown: string) => void;
  /** The body is read again from `value` each time this changes. */
  sourceVersion: number;
  autoFocusTitle?: boolean;
  /** Shown under the title. */
  meta?: ReactNode;
  /** The note's document, for attachments; null for a note not created yet. */
  documentId: string | null;
  /** Picks and uploads attachments; without it the toolbar offers none. */
  attachments?: AttachmentFlow;
}

/** The selection of a body input as it stands in the page: its own offsets. */
function inputSelection(input: Element): Selection | null {
  if (input instanceof HTMLTextAreaElement) {
    return { start: input.selectionStart, end: input.selectionEnd };
  }
  return input instanceof HTMLElement && input.isContentEditable ? readSelection(input) : null;
}

/** Ctrl (Cmd on a Mac) with one key, and nothing else but perhaps Shift. */
function commandKey(event: KeyboardEvent): string | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  return event.key.toLowerCase();
}

/**
 * The note being written: its title, its body as a column of blocks of which the focused one is
 * an input, an empty area under them, the formatting toolbar and the link dialog.
 */
export function NoteEditor({
  title,
  onTitleChange,
  value,
  onChange,
  sourceVersion,
  autoFocusTitle = false,
  meta,
  documentId,
  attachments,
}: NoteEditorProps) {
  const palette = useTheme();
  // The body is read again, and the focus dropped, only when the owner says it changed.
  const [held, setHeld] = useState(() => ({ sourceVersion, model: new NoteEditorModel(value) }));
  if (held.sourceVersion !== sourceVersion) {
    setHeld({ sourceVersion, model: new NoteEditorModel(value) });
  }
  const { model } = held;
  useLayoutEffect(() => {
    model.connect(value, onChange);
  }, [model, value, onChange]);

  const state = useSyncExternalStore(model.subscribe, model.getState);
  const focused = focusedBlock(state);

  const [link, setLink] = useState<LinkRequest | null>(null);
  const [uploading, setUploading] = useState(false);
  const uploadingNow = useRef(false);

  const titleField = useRef<HTMLInputElement>(null);
  // The scrolling element as state: a long note's column waits for it to place its rows.
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    if (autoFocusTitle) titleField.current?.focus();
    // Only when the editor appears.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const attach = useCallback(
    async (source: AttachSource) => {
      if (!attachments || uploadingNow.current) return;
      uploadingNow.current = true;
      setUploading(true);
      try {
        const file = await attachments.pick(source);
        if (!file) return;
        const { markdown } = await attachments.upload(file, documentId);
        model.insertAttachment(markdown);
      } catch (failure) {
        notify(t('attachment.failedTitle'), failureText(failure));
      } finally {
        uploadingNow.current = false;
        setUploading(false);
      }
    },
    [attachments, documentId, model],
  );

  // The same values while nothing they show changes, so typing does not draw the toolbar again.
  const shownMarks = activeMarks(state).join(' ');
  const marks = useMemo(() => (shownMarks ? (shownMarks.split(' ') as Mark[]) : []), [shownMarks]);
  const openLink = useCallback(() => setLink(model.link()), [model]);
  const startAttach = useCallback((source: AttachSource) => void attach(source), [attach]);

  // Undo, redo, the mark shortcuts and Tab in the body's inputs; the title field keeps its own.
  const onKeyDownCapture = (event: KeyboardEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    if (!target.closest?.(`[${BLOCK_INPUT_ATTRIBUTE}]`)) return;
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) {
      // Tab moves a list item in and out, as in other editors; elsewhere it moves the focus on.
      if (focusedBlock(model.getState())?.type !== 'list') return;
      event.preventDefault();
      model.indent(event.shiftKey ? -1 : 1);
      return;
    }
    const key = commandKey(event);
    if (key === 'z' || key === 'y') {
      event.preventDefault();
      if (key === 'y' || event.shiftKey) model.redo();
      else model.undo();
    } else if ((key === 'b' || key === 'i') && !event.shiftKey) {
      event.preventDefault();
      // The input reports selection changes a moment later; a quick key acts on the one it has.
      const selection = inputSelection(target);
      if (selection) model.changeSelection(selection);
      model.mark(key === 'b' ? 'strong' : 'em');
    }
  };

  return (
    <div style={{ flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column' }}>
      <div
        ref={setScroller}
        data-note-scroll=""
        onKeyDownCapture={onKeyDownCapture}
        onBeforeInputCapture={(event) => {
          const { inputType } = event.nativeEvent as InputEvent;
          const target = event.target as Element;
          if (!target.closest?.(`[${BLOCK_INPUT_ATTRIBUTE}]`)) return;
          if (inputType === 'historyUndo' || inputType === 'historyRedo') {
            event.preventDefault();
            if (inputType === 'historyUndo') model.undo();
            else model.redo();
          }
        }}
        style={{ flex: 1, minHeight: 0, overflowY: 'auto', padding: '8px 20px 0' }}
      >
        <div style={{ maxWidth: 760, margin: '0 auto' }}>
          <input
            ref={titleField}
            value={title}
            placeholder={t('editor.titlePlaceholder')}
            aria-label={t('editor.titleLabel')}
            onChange={(event) => onTitleChange(event.target.value)}
            onKeyDown={(event) => {
              if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
              event.preventDefault();
              model.titleReturn();
            }}
            style={{
              display: 'block',
              width: '100%',
              boxSizing: 'border-box',
              padding: 0,
              border: 'none',
              outline: 'none',
              background: 'transparent',
              color: palette.ink,
              fontFamily: FONTS.display,
              fontWeight: 700,
              fontSize: 24,
              lineHeight: '31px',
            }}
          />
          {meta}
          <BlockList
            blocks={state.blocks}
            scroller={scroller}
            focusedId={state.focusedId}
            forcedSelection={state.forcedSelection}
            focusRequest={state.focusRequest}
            model={model}
          />
          <div
            role="button"
            tabIndex={-1}
            aria-label={t('editor.continue')}
            onClick={model.tail}
            style={{ height: TAIL_HEIGHT, cursor: 'text' }}
          />
        </div>
      </div>
      <EditorToolbar
        block={focused}
        activeMarks={marks}
        onMark={model.mark}
        onLink={openLink}
        onKind={model.kind}
        onIndent={model.indent}
        onAttach={attachments ? startAttach : undefined}
        uploading={uploading}
      />
      <LinkModal
        visible={link !== null}
        href={link?.href ?? null}
        label={link?.label ?? ''}
        onSubmit={(address) => link && model.submitLink(link, address)}
        onRemove={() => link && model.submitLink(link, null)}
        onClose={() => {
          setLink(null);
          model.restoreFocus();
        }}
      />
    </div>
  );
}
