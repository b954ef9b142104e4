import { useEffect } from 'react';
import { startSync } from '../sync/coordinator';
import { PersonalSpaceProvider } from '../todo/PersonalSpaceProvider';
import { AuthProvider } from './AuthProvider';
import { useAuth } from './authState';
import { BusyIndicator } from './BusyIndicator';
import { Centered } from './Centered';
import { LoginScreen } from './LoginScreen';
import { MainView } from './MainView';
import { SessionExpiredLayer } from './SessionExpiredLayer';
import type { Screens } from './screens';
import { useTheme } from './theme';

/** Picks what the window shows from the sign-in: a busy view, the sign-in screen or the app. */
export function Gate({ screens }: { screens: Screens }) {
  const palette = useTheme();
  const { status, account } = useAuth();
  const signedIn = status === 'signedIn';

  // The outbox is replayed in the background for as long as someone is signed in.
  useEffect(() => (signedIn ? startSync() : undefined), [signedIn]);

  if (status === 'loading') {
    return (
      <div style={{ flex: 1, display: 'flex', background: palette.background }}>
        <Centered>
          <BusyIndicator size="large" color={palette.accent} />
        </Centered>
      </div>
    );
  }
  if (status === 'signedOut') return <LoginScreen />;
  // The wrapper is always there, so that covering the screens never remounts them.
  const expired = status === 'expired';
  return (
    <>
      <div inert={expired} style={{ display: 'contents' }}>
        <PersonalSpaceProvider key={account}>
          <MainView screens={screens} />
        </PersonalSpaceProvider>
      </div>
      {expired ? <SessionExpiredLayer /> : null}
    </>
  );
}

/** The authentication state with the gate inside it: what the application root shows. */
export function AuthenticationGate({ screens }: { screens: Screens }) {
  return (
    <AuthProvider>
      <Gate screens={screens} />
    </AuthProvider>
  );
}
