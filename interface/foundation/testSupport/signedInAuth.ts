import type { AuthState } from '../authState';

/** The state of a finished sign-in whose user is not read yet, with any member changed. */
export function signedInAuth(change: Partial<AuthState> = {}): AuthState {
  return {
    status: 'signedIn',
    user: null,
    signingIn: false,
    error: null,
    userError: null,
    account: 0,
    reloadIdentity: () => undefined,
    signIn: async () => undefined,
    signOut: async () => undefined,
    ...change,
  };
}
