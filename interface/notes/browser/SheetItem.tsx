import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { FONTS } from '../../foundation/fonts';
import { useTheme } from '../../foundation/theme';

export interface SheetItemProps {
  Icon: LucideIcon;
  label: string;
  /** Spoken instead of the label when it holds the label; read as the description otherwise. */
  accessibleName?: string;
  /** Shown at the right of the item. */
  aside?: ReactNode;
  onPress: () => void;
}

/**
 * One choice of the notes tab's sheets. The button holds the icon and the label; the caption at
 * the right stands beside it, so the button's name never leaves out text shown inside it, and a
 * press on the caption counts as a press on the item.
 */
export function SheetItem({ Icon, label, accessibleName, aside, onPress }: SheetItemProps) {
  const palette = useTheme();
  // Someone who speaks to the computer names a control by what it shows: a spoken name that does
  // not contain the label is offered as the description instead.
  const named =
    accessibleName !== undefined && accessibleName.toLowerCase().includes(label.toLowerCase());
  return (
    <div
      onClick={onPress}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 13,
        padding: '13px 0',
        borderTop: `1px solid ${palette.rule}`,
        cursor: 'pointer',
      }}
    >
      <button
        type="button"
        aria-label={named ? accessibleName : undefined}
        aria-description={named ? undefined : accessibleName}
        style={{
          display: 'flex',
          alignItems: 'center',
          gap: 13,
          flex: 1,
          minWidth: 0,
          padding: 0,
          border: 'none',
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
      </button>
      {aside}
    </div>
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
