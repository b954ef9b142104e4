import type { ReactNode } from 'react';
import { ActionSheetHost } from './ActionSheetHost';
import { useFacesReady } from './fonts';
import { useTheme } from './theme';

export interface RootProps {
  /** What the window shows: the authentication gate, which picks the screen from the sign-in. */
  gate: ReactNode;
}

/**
 * The application root. Renders nothing until the four faces have loaded or failed, or two
 * seconds have passed; then the gate with the action sheet host beside it.
 */
export function Root({ gate }: RootProps) {
  const ready = useFacesReady();
  const palette = useTheme();
  if (!ready) return null;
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
      {gate}
      <ActionSheetHost />
    </div>
  );
}
