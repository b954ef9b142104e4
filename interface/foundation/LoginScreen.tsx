import { LogIn } from 'lucide-react';
import { useState } from 'react';
import { useAuth } from './authState';
import { BusyIndicator } from './BusyIndicator';
import { FONTS } from './fonts';
import { REDIRECT_URI } from './session';
import { t } from './text';
import { useTheme } from './theme';

/** The screen of a signed-out user: the name of the app and the button that signs in. */
export function LoginScreen() {
  const palette = useTheme();
  const { signingIn, error, signIn } = useAuth();
  const [pressed, setPressed] = useState(false);
  const release = () => setPressed(false);

  return (
    <main
      style={{
        flex: 1,
        display: 'flex',
        flexDirection: 'column',
        justifyContent: 'center',
        gap: 10,
        background: palette.background,
        paddingTop: 'calc(24px + env(safe-area-inset-top, 0px))',
        paddingBottom: 'calc(24px + env(safe-area-inset-bottom, 0px))',
        paddingLeft: 28,
        paddingRight: 28,
      }}
    >
      <div style={{ fontFamily: FONTS.monoBold, fontSize: 11, color: palette.faint }}>
        {t('auth.eyebrow')}
      </div>
      <h1
        style={{
          margin: 0,
          fontFamily: FONTS.display,
          fontWeight: 700,
          fontSize: 38,
          letterSpacing: -1,
          color: palette.ink,
        }}
      >
        Tarn
      </h1>
      <p
        style={{
          margin: '0 0 18px',
          fontSize: 14,
          lineHeight: '20px',
          color: palette.subtle,
        }}
      >
        {t('auth.subtitle')}
      </p>
      <button
        type="button"
        aria-label={t('auth.signInLabel')}
        aria-busy={signingIn}
        disabled={signingIn}
        onClick={() => void signIn()}
        onPointerDown={() => setPressed(true)}
        onPointerUp={release}
        onPointerLeave={release}
        onPointerCancel={release}
        style={{
          height: 50,
          borderRadius: 14,
          border: 'none',
          background: palette.accent,
          color: palette.background,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          gap: 8,
          opacity: signingIn || pressed ? 0.7 : 1,
          cursor: signingIn ? 'default' : 'pointer',
        }}
      >
        {signingIn ? (
          <BusyIndicator color={palette.background} />
        ) : (
          <>
            <LogIn size={18} color={palette.background} aria-hidden />
            <span style={{ fontFamily: FONTS.displayMedium, fontSize: 16 }}>
              {t('auth.signIn')}
            </span>
          </>
        )}
      </button>
      {error !== null && (
        <div
          role="alert"
          style={{ marginTop: 4, display: 'flex', flexDirection: 'column', gap: 6 }}
        >
          <div style={{ fontSize: 13, lineHeight: '18px', color: palette.danger }}>{error}</div>
          <div style={redirectStyle(palette.faint)}>{`redirect: ${REDIRECT_URI}`}</div>
          <div style={redirectStyle(palette.faint)}>{t('auth.redirectHint')}</div>
        </div>
      )}
    </main>
  );
}

function redirectStyle(color: string) {
  return { fontFamily: FONTS.mono, fontSize: 10, lineHeight: '15px', color } as const;
}
