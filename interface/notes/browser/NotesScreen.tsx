import { Plus } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { AccountButton } from '../../foundation/AccountButton';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import { Centered } from '../../foundation/Centered';
import { FONTS } from '../../foundation/fonts';
import type { ManagedCollection } from '../../foundation/outlineTypes';
import type { NotesScreenProps } from '../../foundation/screens';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import { SyncNotice } from '../../sync/SyncNotice';
import { ErrorState } from '../../todo/ErrorState';
import { usePersonalSpaceContext } from '../../todo/PersonalSpaceProvider';
import { PullToRefresh } from '../../todo/PullToRefresh';
import { RefreshIndicator } from '../../todo/RefreshIndicator';
import type { ListItem } from './browserTypes';
import { CollectionChips } from './CollectionChips';
import { CollectionPickerModal } from './CollectionPickerModal';
import { CreateMenuModal } from './CreateMenuModal';
import { deleteNote, offerCollectionActions, offerNoteActions } from './deletions';
import { NoteList } from './NoteList';
import { NoteScreen } from '../editor/NoteScreen';
import { withEmoji } from './rowText';
import { SearchField } from './SearchField';
import { useNotesBrowser } from './useNotesBrowser';

/** The note shown in place of the list: an existing one, or a new one to be made. */
interface OpenNote {
  id: string | null;
  collectionId: string | null;
  parentDocumentId: string | null;
}

type Sheet = 'create' | 'picker' | null;

/** F5 or Ctrl+R (Cmd+R) refreshes; Ctrl+F (Cmd+F) or "/" goes to the search field. */
function keyCommand(event: KeyboardEvent): 'refresh' | 'search' | null {
  const command = event.ctrlKey || event.metaKey;
  const key = event.key.toLowerCase();
  if (event.key === 'F5' || (command && key === 'r')) return 'refresh';
  if (command && key === 'f') return 'search';
  if (event.key === '/' && !command && !event.altKey) {
    const target = event.target as HTMLElement | null;
    const typing = target?.closest?.('input, textarea, [contenteditable="true"]');
    return typing ? null : 'search';
  }
  return null;
}

/** The notes tab: the search, the collections, the list, and the ways to make and delete notes. */
export function NotesScreen({
  visible = true,
  openNoteId = null,
  openCollectionId = null,
  onOpened,
}: Partial<NotesScreenProps>) {
  const palette = useTheme();
  const space = usePersonalSpaceContext();
  const [note, setNote] = useState<OpenNote | null>(() =>
    openNoteId ? { id: openNoteId, collectionId: null, parentDocumentId: null } : null,
  );
  const [sheet, setSheet] = useState<Sheet>(null);
  const search = useRef<HTMLInputElement>(null);

  const browser = useNotesBrowser({ visible: visible && note === null, busy: sheet !== null });
  const { filter, collections, setFilter, addCollection, refresh, refreshing } = browser;

  // A link to a note opens it; a link to a collection shows that collection.
  const [seenLink, setSeenLink] = useState({ note: openNoteId, collection: openCollectionId });
  if (seenLink.note !== openNoteId || seenLink.collection !== openCollectionId) {
    setSeenLink({ note: openNoteId, collection: openCollectionId });
    if (openNoteId) setNote({ id: openNoteId, collectionId: null, parentDocumentId: null });
    else if (openCollectionId) setNote(null);
  }
  useEffect(() => {
    if (openCollectionId) setFilter({ kind: 'collection', id: openCollectionId });
    if (openNoteId || openCollectionId) onOpened?.();
  }, [openNoteId, openCollectionId, onOpened, setFilter]);

  const pullToRefresh = useCallback(() => {
    if (!refreshing) void refresh();
  }, [refreshing, refresh]);

  useEffect(() => {
    if (!visible || note !== null || sheet !== null) return;
    const onKey = (event: KeyboardEvent) => {
      const command = keyCommand(event);
      if (!command) return;
      event.preventDefault();
      if (command === 'refresh') pullToRefresh();
      else search.current?.focus();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [visible, note, sheet, pullToRefresh]);

  // New notes go into the chosen collection, else into the user's own.
  const targetId = browser.collectionId ?? space.collectionId;
  const target = collections.find((collection) => collection.id === targetId);

  const openNew = (collectionId: string | null, parentDocumentId: string | null = null) =>
    setNote({ id: null, collectionId, parentDocumentId });

  const onOpen = useCallback(
    (item: ListItem) =>
      setNote({
        id: item.document.id,
        collectionId: item.document.collectionId,
        parentDocumentId: null,
      }),
    [],
  );
  const latest = useRef({ browser, space });
  useEffect(() => {
    latest.current = { browser, space };
  });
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
  const onMenu = useCallback((item: ListItem) => {
    offerNoteActions({
      ...deletionOf(item),
      onNewChild: (parent) => {
        const current = latest.current.browser;
        current.expandNote(parent.document.id);
        setNote({
          id: null,
          collectionId: parent.document.collectionId ?? current.collectionId,
          parentDocumentId: parent.document.id,
        });
      },
    });
  }, []);
  const onCollectionMenu = (collection: ManagedCollection) =>
    offerCollectionActions({
      collection,
      ownCollectionId: space.collectionId,
      removeCollection: browser.removeCollection,
    });

  const closeNote = useCallback(() => {
    setNote(null);
    void latest.current.browser.refresh();
  }, []);
  const noteChanged = useCallback(() => void latest.current.browser.refresh(), []);

  return (
    <div
      style={{
        flex: 1,
        minHeight: 0,
        display: 'flex',
        flexDirection: 'column',
        position: 'relative',
        background: palette.background,
        color: palette.ink,
      }}
    >
      {/* The list stays mounted under an open note, so it comes back scrolled where it was. */}
      <div
        aria-hidden={note !== null}
        inert={note !== null}
        style={{
          flex: 1,
          minHeight: 0,
          display: 'flex',
          flexDirection: 'column',
          visibility: note !== null ? 'hidden' : 'visible',
        }}
      >
        <header
          style={{
            display: 'flex',
            alignItems: 'center',
            gap: 12,
            padding: '10px 20px 2px',
            flexShrink: 0,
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
      {note !== null ? (
        <div
          style={{
            position: 'absolute',
            inset: 0,
            display: 'flex',
            flexDirection: 'column',
            background: palette.background,
          }}
        >
          <NoteScreen
            key={note.id ?? `new:${note.collectionId}:${note.parentDocumentId}`}
            id={note.id}
            collectionId={note.collectionId}
            parentDocumentId={note.parentDocumentId}
            onClose={closeNote}
            onChanged={noteChanged}
            visible={visible}
          />
        </div>
      ) : null}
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
