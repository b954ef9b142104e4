import { useCallback, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { AuthContext, type AuthState } from './authState';
import { loadIdentity } from './identity';
import type { OutlineUser } from './outlineTypes';
import * as session from './session';
import { t } from './text';
import { forgetOffline } from '../sync/offlineStore';

type Fields = Omit<AuthState, 'reloadIdentity' | 'signIn' | 'signOut'>;

const INITIAL: Fields = {
  status: 'loading',
  user: null,
  signingIn: false,
  error: null,
  userError: null,
};

/** Holds the authentication state for everything inside it. */
export function AuthProvider({ children }: { children?: ReactNode }) {
  const [fields, setFields] = useState<Fields>(INITIAL);
  const change = useCallback(
    (update: Partial<Fields>) => setFields((previous) => ({ ...previous, ...update })),
    [],
  );
  // Every identity load takes the next number; only the latest may publish.
  const generation = useRef(0);

  const startIdentityLoad = useCallback(() => {
    const mine = ++generation.current;
    void loadIdentity({
      isLatest: () => mine === generation.current,
      publish: (user: OutlineUser | null) => change({ user, userError: null }),
      fail: (userError: string) => change({ userError }),
    });
  }, [change]);

  // A layout effect starts this before the frame is painted rather than after it: each step
  // from page load to the list on screen would otherwise wait for a paint.
  useLayoutEffect(() => {
    const generations = generation;
    let mounted = true;
    const stopListening = session.onSessionChange((signedIn, expired) => {
      if (signedIn) {
        change({ status: 'signedIn' });
        return;
      }
      generation.current++;
      change({
        status: 'signedOut',
        user: null,
        userError: null,
        error: expired ? t('auth.expired') : null,
      });
    });
    void session.restoreSession().then((signedIn) => {
      if (!mounted) return;
      change({ status: signedIn ? 'signedIn' : 'signedOut' });
      if (signedIn) startIdentityLoad();
    });
    return () => {
      mounted = false;
      generations.current++;
      stopListening();
    };
  }, [change, startIdentityLoad]);

  const reloadIdentity = useCallback(() => {
    change({ userError: null });
    startIdentityLoad();
  }, [change, startIdentityLoad]);

  const signIn = useCallback(async () => {
    change({ signingIn: true, error: null, userError: null });
    try {
      const result = await session.signIn();
      if (result.outcome === 'error') change({ error: result.message });
      if (result.outcome === 'success') startIdentityLoad();
    } finally {
      change({ signingIn: false });
    }
  }, [change, startIdentityLoad]);

  const signOut = useCallback(async () => {
    await forgetOffline();
    await session.signOut();
  }, []);

  const state = useMemo<AuthState>(
    () => ({ ...fields, reloadIdentity, signIn, signOut }),
    [fields, reloadIdentity, signIn, signOut],
  );
  return <AuthContext.Provider value={state}>{children}</AuthContext.Provider>;
}
