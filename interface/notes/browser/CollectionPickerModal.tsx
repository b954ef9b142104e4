import { Folder, FolderPlus } from 'lucide-react';
import { useId, useState } from 'react';
import { FONTS } from '../../foundation/fonts';
import { isPrivateCollection } from '../../foundation/outlineAnswer';
import type { ManagedCollection } from '../../foundation/outlineTypes';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import { BrowserSheet } from './BrowserSheet';
import { NewCollectionForm } from './NewCollectionForm';
import { withEmoji } from './rowText';
import { ItemCaption, SheetHeading, SheetItem } from './SheetItem';

export interface CollectionPickerModalProps {
  visible: boolean;
  collections: readonly ManagedCollection[];
  onPick: (collection: ManagedCollection) => void;
  /** A collection made from the picker; it is picked right after. */
  onCreated: (collection: ManagedCollection) => void;
  onClose: () => void;
}

/** The sheet that asks which collection a new note goes into, or makes a new one for it. */
export function CollectionPickerModal(props: CollectionPickerModalProps) {
  return props.visible ? <CollectionPickerSheet {...props} /> : null;
}

function CollectionPickerSheet({
  collections,
  onPick,
  onCreated,
  onClose,
}: CollectionPickerModalProps) {
  const palette = useTheme();
  const titleId = useId();
  const [form, setForm] = useState(false);
  return (
    <BrowserSheet titleId={titleId} onClose={onClose}>
      {form ? (
        <NewCollectionForm
          titleId={titleId}
          onCreated={(collection) => {
            onCreated(collection);
            onPick(collection);
          }}
        />
      ) : (
        <>
          <SheetHeading id={titleId} text={t('collections.newNoteIn')} />
          {collections.length === 0 ? (
            <p
              style={{
                margin: '8px 0',
                fontFamily: FONTS.mono,
                fontSize: 12,
                color: palette.faint,
              }}
            >
              {t('collections.none')}
            </p>
          ) : null}
          {collections.map((collection) => {
            const name = withEmoji(collection.icon, collection.name);
            const isPrivate = isPrivateCollection(collection);
            const visibility = t(isPrivate ? 'collections.private' : 'collections.team');
            return (
              <SheetItem
                key={collection.id}
                Icon={Folder}
                label={name}
                accessibleName={t('collections.rowLabel', { name, visibility })}
                aside={
                  <ItemCaption text={visibility} color={isPrivate ? undefined : palette.danger} />
                }
                onPress={() => onPick(collection)}
              />
            );
          })}
          <SheetItem
            Icon={FolderPlus}
            label={t('collections.new')}
            accessibleName={t('collections.newPrivate')}
            aside={<ItemCaption text={t('collections.private')} />}
            onPress={() => setForm(true)}
          />
        </>
      )}
    </BrowserSheet>
  );
}
