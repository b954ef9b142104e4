import type { ReactNode } from 'react';
import { FONTS } from '../../foundation/fonts';
import type { ManagedCollection } from '../../foundation/outlineTypes';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import { sameFilter, type NotesFilter } from './browserTypes';
import { withEmoji } from './rowText';
import { usePressAndHold } from './usePressAndHold';

export interface CollectionChipsProps {
  collections: readonly ManagedCollection[];
  hasShared: boolean;
  filter: NotesFilter;
  onSelect: (filter: NotesFilter) => void;
  /** A collection chip held, right-clicked or asked for its menu from the keyboard. */
  onCollectionMenu: (collection: ManagedCollection) => void;
}

/** The filters as a row of chips: all, shared with me, then each collection. */
export function CollectionChips({
  collections,
  hasShared,
  filter,
  onSelect,
  onCollectionMenu,
}: CollectionChipsProps) {
  if (collections.length === 0 && !hasShared) return null;
  return (
    <div
      role="toolbar"
      aria-orientation="horizontal"
      style={{
        display: 'flex',
        gap: 8,
        overflowX: 'auto',
        padding: '0 20px 10px',
        flexShrink: 0,
        scrollbarWidth: 'none',
      }}
    >
      <Chip active={filter.kind === 'all'} onPress={() => onSelect({ kind: 'all' })}>
        {t('notes.allCollections')}
      </Chip>
      {hasShared ? (
        <Chip active={filter.kind === 'shared'} onPress={() => onSelect({ kind: 'shared' })}>
          {t('notes.sharedWithMe')}
        </Chip>
      ) : null}
      {collections.map((collection) => (
        <CollectionChip
          key={collection.id}
          collection={collection}
          active={sameFilter(filter, { kind: 'collection', id: collection.id })}
          onSelect={onSelect}
          onMenu={onCollectionMenu}
        />
      ))}
    </div>
  );
}

function CollectionChip({
  collection,
  active,
  onSelect,
  onMenu,
}: {
  collection: ManagedCollection;
  active: boolean;
  onSelect: (filter: NotesFilter) => void;
  onMenu: (collection: ManagedCollection) => void;
}) {
  const hold = usePressAndHold(() => onMenu(collection));
  return (
    <Chip
      active={active}
      description={t('collections.chipHint')}
      onPress={() => onSelect({ kind: 'collection', id: collection.id })}
      {...hold}
    >
      {withEmoji(collection.icon, collection.name)}
    </Chip>
  );
}

type ChipProps = {
  active: boolean;
  description?: string;
  onPress: () => void;
  children: ReactNode;
} & Partial<ReturnType<typeof usePressAndHold>>;

function Chip({ active, description, onPress, children, ...handlers }: ChipProps) {
  const palette = useTheme();
  return (
    <button
      type="button"
      aria-pressed={active}
      aria-description={description}
      onClick={onPress}
      {...handlers}
      style={{
        flexShrink: 0,
        padding: '6px 12px',
        borderRadius: 999,
        border: `1px solid ${active ? palette.accent : palette.rule}`,
        background: active ? palette.accent : 'transparent',
        color: active ? palette.background : palette.subtle,
        fontFamily: FONTS.mono,
        fontSize: 12,
        whiteSpace: 'nowrap',
        cursor: 'pointer',
        userSelect: 'none',
      }}
    >
      {children}
    </button>
  );
}
