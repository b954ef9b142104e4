import type { ComponentType } from 'react';

export interface TodoScreenProps {
  /** True while the to-do tab is the active one. */
  visible: boolean;
}

export interface NotesScreenProps {
  /** True while the notes tab is the active one. */
  visible: boolean;
  /** A note or collection a link asked to open, at most one of them set. */
  openNoteId: string | null;
  openCollectionId: string | null;
  /** Forgets the link once the screen has opened what it names. */
  onOpened: () => void;
}

/** The screens of the two tabs; a tab without its screen shows an empty layer. */
export interface Screens {
  todo?: ComponentType<TodoScreenProps>;
  notes?: ComponentType<NotesScreenProps>;
}
