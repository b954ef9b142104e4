import { FONTS } from '../../foundation/fonts';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';

export interface ConflictBannerProps {
  /** Drops the local changes for the server's copy. */
  onReload: () => void;
  /** Writes the local changes over the server's copy. */
  onOverwrite: () => void;
}

/** Says the note changed on Outline meanwhile, and offers the two ways out. */
export function ConflictBanner({ onReload, onOverwrite }: ConflictBannerProps) {
  const palette = useTheme();
  const action = (color: string) =>
    ({
      border: 'none',
      background: 'transparent',
      padding: '4px 0',
      fontFamily: FONTS.displayMedium,
      fontSize: 13,
      color,
      cursor: 'pointer',
      textAlign: 'left',
    }) as const;
  return (
    <div
      role="alert"
      style={{
        margin: '0 16px 8px',
        padding: '10px 12px',
        borderRadius: 10,
        background: palette.field,
        flexShrink: 0,
      }}
    >
      <p style={{ margin: 0, fontSize: 13, lineHeight: '19px', color: palette.ink }}>
        {t('notes.conflict')}
      </p>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: '4px 18px', marginTop: 6 }}>
        <button type="button" onClick={onReload} style={action(palette.accent)}>
          {t('notes.conflictReload')}
        </button>
        <button type="button" onClick={onOverwrite} style={action(palette.danger)}>
          {t('notes.conflictOverwrite')}
        </button>
      </div>
    </div>
  );
}
