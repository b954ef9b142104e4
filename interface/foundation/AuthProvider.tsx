import { useCallback, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { AuthContext, type AuthState } from './authState';
import { loadIdentity } from './identity';
import { fetchCurrentUser } from './outline';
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
  account: 0,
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
  // While the sign-in has expired: the user it belonged to (null if never read).
  const expiredUser = useRef<OutlineUser | null | undefined>(undefined);

  const startIdentityLoad = useCallback(
    (read?: Promise<OutlineUser | null>) => {
      const mine = ++generation.current;
      void loadIdentity(
        {
          isLatest: () => mine === generation.current,
          publish: (user: OutlineUser | null) => change({ user, userError: null }),
          fail: (userError: string) => change({ userError }),
        },
        read,
      );
    },
    [change],
  );

  // A layout effect starts this before the frame is painted rather than after it: each step
  // from page load to the list on screen would otherwise wait for a paint.
  useLayoutEffect(() => {
    const generations = generation;
    let mounted = true;
    const stopListening = session.onSessionChange((signedIn, expired) => {
      if (signedIn) {
        // A sign-in after an expired one is finished by `signIn`, which checks the user first.
        if (expiredUser.current === undefined) change({ status: 'signedIn' });
        return;
      }
      generation.current++;
      if (expired) {
        setFields((previous) => {
          if (previous.status !== 'signedIn' && previous.status !== 'expired') return previous;
          expiredUser.current = previous.user;
          return { ...previous, status: 'expired', error: t('auth.expired') };
        });
        return;
      }
      expiredUser.current = undefined;
      change({
        status: 'signedOut',
        user: null,
        userError: null,
        error: null,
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

  /**
   * Uncovers the screens after a sign-in that follows an expired one. When it brought another
   * user, the earlier user's screens are replaced; when the user cannot be read, they are kept,
   * as the same person most likely signed in again.
   */
  const resume = useCallback(
    async (before: OutlineUser | null, read: Promise<OutlineUser | null>) => {
      let now: OutlineUser | null = null;
      try {
        now = await read;
      } catch {
        // Unknown: the screens stay.
      }
      expiredUser.current = undefined;
      const switched = before !== null && now !== null && before.id !== now.id;
      setFields((previous) => ({
        ...previous,
        status: 'signedIn',
        error: null,
        user: now ?? previous.user,
        account: switched ? previous.account + 1 : previous.account,
      }));
    },
    [],
  );

  const signIn = useCallback(async () => {
    change({ signingIn: true, error: null, userError: null });
    try {
      const result = await session.signIn();
      if (result.outcome === 'error') change({ error: result.message });
      if (result.outcome !== 'success') return;
      if (expiredUser.current === undefined) {
        startIdentityLoad();
        return;
      }
      // The user read to decide whether the screens stay is the identity load's reading too.
      const read = fetchCurrentUser();
      await resume(expiredUser.current, read);
      startIdentityLoad(read);
    } finally {
      change({ signingIn: false });
    }
  }, [change, resume, startIdentityLoad]);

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
