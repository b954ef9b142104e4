import type { ReactNode } from 'react';
import { bottomSheetGrabBar, bottomSheetPanel } from '../../foundation/bottomSheetStyle';
import { springUp } from '../../foundation/entryMotion';
import { useTheme } from '../../foundation/theme';
import { DialogLayer } from '../../foundation/DialogLayer';

export interface BrowserSheetProps {
  /** The element whose text names the sheet. */
  titleId: string;
  onClose: () => void;
  children?: ReactNode;
}

/** A sheet of the notes tab, rising from the bottom; a press outside it closes it. */
export function BrowserSheet({ titleId, onClose, children }: BrowserSheetProps) {
  const palette = useTheme();
  return (
    <DialogLayer
      onClose={onClose}
      labelledBy={titleId}
      onPanelShown={springUp}
      panelStyle={bottomSheetPanel(palette)}
    >
      <div style={bottomSheetGrabBar(palette)} />
      {children}
    </DialogLayer>
  );
}
