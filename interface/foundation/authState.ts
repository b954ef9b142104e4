import { createContext, useContext } from 'react';
import type { OutlineUser } from './outlineTypes';

/**
 * `expired`: Outline refused the sign-in and its refresh. The signed-in screens stay mounted
 * under the sign-in screen, so that text typed in an open dialog or editor is still there once
 * the user has signed in again.
 */
export type AuthStatus = 'loading' | 'signedIn' | 'expired' | 'signedOut';

/** What the whole interface knows about the sign-in. */
export interface AuthState {
  status: AuthStatus;
  /** The signed-in Outline user; null while unknown. */
  user: OutlineUser | null;
  /** A sign-in started from the sign-in screen is under way. */
  signingIn: boolean;
  /** Why the last sign-in failed. */
  error: string | null;
  /** Why the signed-in user could not be read. */
  userError: string | null;
  /**
   * Changes when a sign-in after an expired one brings another user: the screens of the earlier
   * user are dropped rather than shown with the new user's sign-in.
   */
  account: number;
  reloadIdentity: () => void;
  signIn: () => Promise<void>;
  signOut: () => Promise<void>;
}

export const AuthContext = createContext<AuthState | null>(null);

/** The authentication state of the enclosing AuthProvider. */
export function useAuth(): AuthState {
  const state = useContext(AuthContext);
  if (!state) throw new Error('useAuth must be used inside <AuthProvider>');
  return state;
}
