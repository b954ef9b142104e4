import { FilePlus, FolderPlus, Folders } from 'lucide-react';
import { useId, useState } from 'react';
import type { ManagedCollection } from '../../foundation/outlineTypes';
import { t } from '../../foundation/text';
import { BrowserSheet } from './BrowserSheet';
import { NewCollectionForm } from './NewCollectionForm';
import { ItemCaption, SheetHeading, SheetItem } from './SheetItem';

export interface CreateMenuModalProps {
  visible: boolean;
  /** There is a collection to create a note in here. */
  canCreateHere: boolean;
  /** That collection's name, when it is known. */
  targetName: string | null;
  onNewNote: () => void;
  onNewNoteElsewhere: () => void;
  onCreatedCollection: (collection: ManagedCollection) => void;
  onClose: () => void;
}

/** The sheet of the add button: a note here, a note elsewhere, or a new collection. */
export function CreateMenuModal(props: CreateMenuModalProps) {
  // Mounted afresh each time it is shown, so the form and its error start empty.
  return props.visible ? <CreateMenuSheet {...props} /> : null;
}

function CreateMenuSheet({
  canCreateHere,
  targetName,
  onNewNote,
  onNewNoteElsewhere,
  onCreatedCollection,
  onClose,
}: CreateMenuModalProps) {
  const titleId = useId();
  const [form, setForm] = useState(false);
  return (
    <BrowserSheet titleId={titleId} onClose={onClose}>
      {form ? (
        <NewCollectionForm titleId={titleId} onCreated={onCreatedCollection} />
      ) : (
        <>
          <SheetHeading id={titleId} text={t('notes.createTitle')} />
          {canCreateHere ? (
            <SheetItem
              Icon={FilePlus}
              label={t('notes.newNoteHere')}
              aside={
                targetName ? (
                  <ItemCaption text={t('notes.newNoteHereIn', { name: targetName })} />
                ) : null
              }
              onPress={onNewNote}
            />
          ) : null}
          <SheetItem
            Icon={Folders}
            label={t('notes.newNoteElsewhere')}
            onPress={onNewNoteElsewhere}
          />
          <SheetItem
            Icon={FolderPlus}
            label={t('collections.new')}
            accessibleName={t('collections.newLabel')}
            aside={<ItemCaption text={t('collections.private')} />}
            onPress={() => setForm(true)}
          />
        </>
      )}
    </BrowserSheet>
  );
}
