import { FileText, Plus } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type CSSProperties } from 'react';
import { AccountButton } from '../../foundation/AccountButton';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import { Centered } from '../../foundation/Centered';
import { FONTS } from '../../foundation/fonts';
import type { ManagedCollection } from '../../foundation/outlineTypes';
import { readableColumn } from '../../foundation/readableColumn';
import type { NotesScreenProps } from '../../foundation/screens';
import { dialogOpen, shortcutOf } from '../../foundation/shortcuts';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import { SyncNotice } from '../../sync/SyncNotice';
import { ErrorState } from '../../foundation/ErrorState';
import { usePersonalSpaceContext } from '../../todo/PersonalSpaceProvider';
import { PullToRefresh } from '../../todo/PullToRefresh';
import { RefreshIndicator } from '../../todo/RefreshIndicator';
import type { ListItem } from './browserTypes';
import { CollectionChips } from './CollectionChips';
import { CollectionPickerModal } from './CollectionPickerModal';
import { CreateMenuModal } from './CreateMenuModal';
import { deleteNote, offerCollectionActions, offerNoteActions } from './deletions';
import { NoteList } from './NoteList';
import { ATTACHMENTS_SUPPORTED, DESKTOP_ATTACHMENTS } from '../attachments/desktopAttachments';
import { NoteScreen, type NoteScreenHandle } from '../editor/NoteScreen';
import { ShareModal } from '../sharing/ShareModal';
import type { ShareTarget } from '../sharing/shareRules';
import { withEmoji } from './rowText';
import { SearchField } from './SearchField';
import { LIST_PANE_MAX_PX, LIST_PANE_MIN_PX, LIST_PANE_SHARE, useSideBySide } from './sideBySide';
import { useNotesBrowser } from './useNotesBrowser';

/** The note shown in place of the list: an existing one, or a new one to be made. */
interface OpenNote {
  id: string | null;
  collectionId: string | null;
  parentDocumentId: string | null;
}

type Sheet = 'create' | 'picker' | null;

const sameNote = (a: OpenNote | null, b: OpenNote | null) =>
  a !== null && b !== null && a.id !== null && a.id === b.id;

/** The notes tab: the search, the collections, the list, and the ways to make and delete notes. */
export function NotesScreen({
  visible = true,
  openNoteId = null,
  openCollectionId = null,
  onOpened,
}: Partial<NotesScreenProps>) {
  const palette = useTheme();
  const space = usePersonalSpaceContext();
  const sideBySide = useSideBySide();
  const [note, setNote] = useState<OpenNote | null>(() =>
    openNoteId ? { id: openNoteId, collectionId: null, parentDocumentId: null } : null,
  );
  const [sheet, setSheet] = useState<Sheet>(null);
  const [sharing, setSharing] = useState<ShareTarget | null>(null);
  const search = useRef<HTMLInputElement>(null);
  const noteScreen = useRef<NoteScreenHandle>(null);
  // Beside an open note the list is on screen too, so it keeps polling.
  const listShown = note === null || sideBySide;

  const browser = useNotesBrowser({
    visible: visible && listShown,
    busy: sheet !== null || sharing !== null,
  });
  const { filter, collections, setFilter, addCollection, refresh, refreshing } = browser;

  const latest = useRef({ browser, space, note, sideBySide });
  useEffect(() => {
    latest.current = { browser, space, note, sideBySide };
  });

  /**
   * Shows `next` (a note, or none): an open note first goes through its closing rules (its last
   * save, or the question when that failed), so nothing typed in it is lost.
   */
  const show = useCallback((next: OpenNote | null) => {
    const open = latest.current.note;
    if (open === null || noteScreen.current === null) return setNote(next);
    if (sameNote(open, next)) return;
    noteScreen.current.closeThen(() => setNote(next));
  }, []);

  // A link to a note opens it; a link to a collection shows that collection.
  useEffect(() => {
    if (openNoteId) show({ id: openNoteId, collectionId: null, parentDocumentId: null });
    else if (openCollectionId) {
      setFilter({ kind: 'collection', id: openCollectionId });
      if (!latest.current.sideBySide) show(null);
    }
    if (openNoteId || openCollectionId) onOpened?.();
  }, [openNoteId, openCollectionId, onOpened, setFilter, show]);

  const pullToRefresh = useCallback(() => {
    if (!refreshing) void refresh();
  }, [refreshing, refresh]);

  // New notes go into the chosen collection, else into the user's own.
  const targetId = browser.collectionId ?? space.collectionId;
  const target = collections.find((collection) => collection.id === targetId);

  const openNew = useCallback(
    (collectionId: string | null, parentDocumentId: string | null = null) =>
      show({ id: null, collectionId, parentDocumentId }),
    [show],
  );

  // The list's keys: a new note, a refresh, the search field. An open note in place of the list
  // has Ctrl+N too, so a new note can follow it without going back first.
  useEffect(() => {
    if (!visible || sheet !== null) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || dialogOpen()) return;
      const shortcut = shortcutOf(event);
      if (shortcut === 'new') {
        event.preventDefault();
        if (targetId !== null) openNew(targetId);
        else setSheet('picker');
      } else if (listShown && shortcut === 'refresh') {
        event.preventDefault();
        pullToRefresh();
      } else if (listShown && shortcut === 'search') {
        event.preventDefault();
        search.current?.focus();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [visible, listShown, sheet, pullToRefresh, targetId, openNew]);

  const onOpen = useCallback(
    (item: ListItem) =>
      show({
        id: item.document.id,
        collectionId: item.document.collectionId,
        parentDocumentId: null,
      }),
    [show],
  );
  /** What deleting `item` needs, from the latest render. */
  const deletionOf = (item: ListItem) => {
    const { browser: current, space: own } = latest.current;
    return {
      item,
      todoDocId: own.todoDocId,
      removeNote: current.removeNote,
      refresh: current.refresh,
    };
  };
  const onDelete = useCallback((item: ListItem) => deleteNote(deletionOf(item)), []);
  const onMenu = useCallback(
    (item: ListItem) => {
      offerNoteActions({
        ...deletionOf(item),
        onNewChild: (parent) => {
          const current = latest.current.browser;
          current.expandNote(parent.document.id);
          show({
            id: null,
            collectionId: parent.document.collectionId ?? current.collectionId,
            parentDocumentId: parent.document.id,
          });
        },
      });
    },
    [show],
  );
  const onCollectionMenu = (collection: ManagedCollection) =>
    offerCollectionActions({
      collection,
      ownCollectionId: space.collectionId,
      removeCollection: browser.removeCollection,
      share: (shared) =>
        setSharing({
          kind: 'collection',
          id: shared.id,
          title: withEmoji(shared.icon, shared.name),
        }),
    });

  const closeNote = useCallback(() => {
    setNote(null);
    void latest.current.browser.refresh();
  }, []);
  const noteChanged = useCallback(() => void latest.current.browser.refresh(), []);

  // Side by side: the list in a column of its own at the left, the note (or a word that none is
  // open) in the rest. In one column: the list, or the open note over it.
  const listPane: CSSProperties = sideBySide
    ? {
        flex: `0 0 clamp(${LIST_PANE_MIN_PX}px, ${LIST_PANE_SHARE * 100}%, ${LIST_PANE_MAX_PX}px)`,
        borderRight: `1px solid ${palette.rule}`,
      }
    : { flex: 1, visibility: note !== null ? 'hidden' : 'visible' };
  const notePane: CSSProperties = sideBySide
    ? { flex: 1, minWidth: 0, display: 'flex' }
    : note !== null
      ? { position: 'absolute', inset: 0, display: 'flex' }
      : { display: 'none' };

  return (
    <div
      data-layout={sideBySide ? 'side-by-side' : 'single'}
      style={{
        flex: 1,
        minHeight: 0,
        display: 'flex',
        position: 'relative',
        background: palette.background,
        color: palette.ink,
      }}
    >
      {/* The list stays mounted under an open note, so it comes back scrolled where it was. */}
      <div
        data-notes-list-pane=""
        aria-hidden={!listShown}
        inert={!listShown}
        style={{
          ...listPane,
          minWidth: 0,
          minHeight: 0,
          display: 'flex',
          flexDirection: 'column',
          position: 'relative',
        }}
      >
        <div style={{ ...readableColumn(20), flexShrink: 0 }}>
          <header
            style={{
              display: 'flex',
              alignItems: 'center',
              gap: 12,
              padding: '10px 20px 2px',
            }}
          >
            <h1
              style={{
                flex: 1,
                margin: 0,
                fontFamily: FONTS.display,
                fontSize: 22,
                fontWeight: 700,
              }}
            >
              {t('notes.title')}
            </h1>
            <RefreshIndicator active={refreshing} />
            <AccountButton />
          </header>
          <SearchField
            ref={search}
            value={browser.query}
            onChange={browser.setQuery}
            searching={browser.searching}
          />
          <CollectionChips
            collections={collections}
            hasShared={browser.hasShared}
            filter={filter}
            onSelect={setFilter}
            onCollectionMenu={onCollectionMenu}
          />
          <SyncNotice fromCache={browser.fromCache} />
        </div>
        {browser.status === 'loading' ? (
          <Centered>
            <BusyIndicator size="large" color={palette.accent} label={t('sync.loading')} />
          </Centered>
        ) : browser.status === 'error' ? (
          <ErrorState message={browser.error} onRetry={() => void refresh()} />
        ) : (
          <PullToRefresh refreshing={refreshing} onRefresh={pullToRefresh}>
            <NoteList
              items={browser.items}
              emptyText={browser.query.trim() ? t('notes.noResults') : t('notes.noDocuments')}
              loadingMore={browser.loadingMore}
              currentId={sideBySide ? (note?.id ?? null) : null}
              onNearEnd={browser.loadMore}
              onOpen={onOpen}
              onMenu={onMenu}
              onDelete={onDelete}
              onToggle={browser.toggleExpanded}
            />
          </PullToRefresh>
        )}
        <button
          type="button"
          aria-label={t('notes.new')}
          aria-description={t('notes.newHint')}
          onClick={() => setSheet('create')}
          style={{
            position: 'absolute',
            right: 20,
            bottom: 20,
            width: 52,
            height: 52,
            borderRadius: 26,
            border: 'none',
            background: palette.accent,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            cursor: 'pointer',
            boxShadow: '0 2px 8px rgba(0, 0, 0, 0.25)',
          }}
        >
          <Plus size={24} color={palette.background} aria-hidden />
        </button>
      </div>
      {/* One place in the tree for the open note in both layouts: resizing the window across
          the width that splits them moves the note without closing it. */}
      <div
        data-note-pane=""
        style={{
          ...notePane,
          minHeight: 0,
          flexDirection: 'column',
          background: palette.background,
        }}
      >
        {note !== null ? (
          <NoteScreen
            ref={noteScreen}
            key={note.id ?? `new:${note.collectionId}:${note.parentDocumentId}`}
            id={note.id}
            collectionId={note.collectionId}
            parentDocumentId={note.parentDocumentId}
            onClose={closeNote}
            onChanged={noteChanged}
            visible={visible}
            onShare={setSharing}
            attachments={ATTACHMENTS_SUPPORTED ? DESKTOP_ATTACHMENTS : undefined}
          />
        ) : sideBySide ? (
          <NoNoteOpen />
        ) : null}
      </div>
      <ShareModal visible={sharing !== null} target={sharing} onClose={() => setSharing(null)} />
      <CreateMenuModal
        visible={sheet === 'create'}
        canCreateHere={targetId !== null}
        targetName={target ? withEmoji(target.icon, target.name) : null}
        onNewNote={() => {
          setSheet(null);
          openNew(targetId);
        }}
        onNewNoteElsewhere={() => setSheet('picker')}
        onCreatedCollection={(collection) => {
          setSheet(null);
          addCollection(collection);
          setFilter({ kind: 'collection', id: collection.id });
        }}
        onClose={() => setSheet(null)}
      />
      <CollectionPickerModal
        visible={sheet === 'picker'}
        collections={collections}
        onPick={(collection) => {
          setSheet(null);
          openNew(collection.id);
        }}
        onCreated={addCollection}
        onClose={() => setSheet(null)}
      />
    </div>
  );
}

/** The note side of the notes tab while no note is open. */
function NoNoteOpen() {
  const palette = useTheme();
  return (
    <Centered>
      <div data-no-note="" style={{ maxWidth: 320, padding: 20, textAlign: 'center' }}>
        <FileText size={36} color={palette.subtle} aria-hidden />
        <p
          style={{
            margin: '12px 0 4px',
            fontFamily: FONTS.displayMedium,
            fontSize: 16,
            color: palette.ink,
          }}
        >
          {t('notes.noneOpen')}
        </p>
        <p
          style={{
            margin: 0,
            fontFamily: FONTS.mono,
            fontSize: 12,
            lineHeight: '18px',
            color: palette.subtle,
          }}
        >
          {t('notes.noneOpenHint')}
        </p>
      </div>
    </Centered>
  );
}
