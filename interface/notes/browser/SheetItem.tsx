import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { FONTS } from '../../foundation/fonts';
import { useTheme } from '../../foundation/theme';

export interface SheetItemProps {
  Icon: LucideIcon;
  label: string;
  /** Spoken instead of the label. */
  accessibleName?: string;
  /** Shown at the right of the item. */
  aside?: ReactNode;
  onPress: () => void;
}

/** One choice of the notes tab's sheets. */
export function SheetItem({ Icon, label, accessibleName, aside, onPress }: SheetItemProps) {
  const palette = useTheme();
  return (
    <button
      type="button"
      aria-label={accessibleName ?? label}
      onClick={onPress}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 13,
        width: '100%',
        padding: '13px 0',
        border: 'none',
        borderTop: `1px solid ${palette.rule}`,
        background: 'transparent',
        textAlign: 'left',
        cursor: 'pointer',
      }}
    >
      <Icon size={19} color={palette.accent} aria-hidden style={{ flexShrink: 0 }} />
      <span
        style={{
          flex: 1,
          minWidth: 0,
          fontFamily: FONTS.displayMedium,
          fontSize: 16,
          color: palette.ink,
          overflow: 'hidden',
          textOverflow: 'ellipsis',
          whiteSpace: 'nowrap',
        }}
      >
        {label}
      </span>
      {aside}
    </button>
  );
}

/** A small monospaced caption at the right of an item. */
export function ItemCaption({ text, color }: { text: string; color?: string }) {
  const palette = useTheme();
  return (
    <span
      style={{
        flexShrink: 0,
        maxWidth: '45%',
        fontFamily: FONTS.mono,
        fontSize: 11,
        color: color ?? palette.faint,
        overflow: 'hidden',
        textOverflow: 'ellipsis',
        whiteSpace: 'nowrap',
      }}
    >
      {text}
    </span>
  );
}

/** The heading of a sheet: small capitals in the monospaced face. */
export function SheetHeading({ id, text }: { id: string; text: string }) {
  const palette = useTheme();
  return (
    <div
      id={id}
      style={{
        fontFamily: FONTS.mono,
        fontSize: 11,
        letterSpacing: 1.5,
        color: palette.faint,
        marginBottom: 6,
      }}
    >
      {text}
    </div>
  );
}
