import { CloudOff } from 'lucide-react';
import { Centered } from './Centered';
import { FONTS } from './fonts';
import { t } from './text';
import { useTheme } from './theme';

export interface ErrorStateProps {
  /** What went wrong; a general text is shown when there is none. */
  message: string | null;
  onRetry: () => void;
}

/** Takes the place of a list that could not be loaded, with a way to try again. */
export function ErrorState({ message, onRetry }: ErrorStateProps) {
  const palette = useTheme();
  return (
    <Centered>
      <div
        role="alert"
        style={{
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          gap: 12,
          padding: '0 32px',
          maxWidth: 420,
        }}
      >
        <CloudOff size={40} color={palette.faint} aria-hidden />
        <p
          style={{
            margin: 0,
            fontFamily: FONTS.mono,
            fontSize: 12,
            lineHeight: '18px',
            color: palette.subtle,
            textAlign: 'center',
            overflowWrap: 'anywhere',
          }}
        >
          {message || t('common.loadError')}
        </p>
        <button
          type="button"
          onClick={onRetry}
          style={{
            border: 'none',
            background: 'transparent',
            padding: 8,
            fontFamily: FONTS.displayMedium,
            fontSize: 15,
            color: palette.accent,
            textDecoration: 'underline',
            cursor: 'pointer',
          }}
        >
          {t('common.retry')}
        </button>
      </div>
    </Centered>
  );
}
