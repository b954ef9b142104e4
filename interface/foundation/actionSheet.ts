export interface SheetAction {
  label: string;
  destructive?: boolean;
  onPress: () => void;
}

/** A question put to the user at the bottom of the window. */
export interface ActionSheet {
  title: string;
  message?: string;
  actions: readonly SheetAction[];
  cancelLabel: string;
}

type Presenter = (sheet: ActionSheet) => void;

// The one page-wide slot: the mounted sheet host, or null.
let presenter: Presenter | null = null;

/** Registers the mounted sheet host; the returned function clears the slot again. */
export function registerSheetPresenter(present: Presenter): () => void {
  presenter = present;
  return () => {
    if (presenter === present) presenter = null;
  };
}

/** True while a sheet host is mounted. */
export function canPresentActionSheet(): boolean {
  return presenter !== null;
}

/** Shows `sheet` in place of any visible one; does nothing while no host is mounted. */
export function presentActionSheet(sheet: ActionSheet): void {
  presenter?.(sheet);
}
