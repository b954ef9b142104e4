import { Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTheme } from '../foundation/theme';

export interface SwipeToDeleteProps {
  /** What the delete button is called for assistive technology. */
  label: string;
  onDelete: () => void;
  children?: ReactNode;
}

/**
 * A row with a delete button at its right. Touch screens would reveal it with a swipe; with a
 * mouse and a keyboard it is simply always there.
 */
export function SwipeToDelete({ label, onDelete, children }: SwipeToDeleteProps) {
  const palette = useTheme();
  return (
    <div style={{ display: 'flex', alignItems: 'center' }}>
      <div style={{ flex: 1, minWidth: 0 }}>{children}</div>
      <button
        type="button"
        aria-label={label}
        onClick={onDelete}
        // 12 from the content; presses count up to 8 beyond the icon.
        style={{
          display: 'flex',
          padding: 8,
          margin: '-8px -8px -8px 4px',
          border: 'none',
          background: 'transparent',
          cursor: 'pointer',
        }}
      >
        <Trash2 size={17} color={palette.danger} aria-hidden />
      </button>
    </div>
  );
}
