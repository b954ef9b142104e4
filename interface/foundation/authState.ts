import { createContext, useContext } from 'react';
import type { OutlineUser } from './outlineTypes';

export type AuthStatus = 'loading' | 'signedIn' | 'signedOut';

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
