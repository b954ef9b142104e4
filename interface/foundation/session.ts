import { desktopAuthStatus, desktopSignIn, desktopSignOut } from './bridge';
import { dropEarlyUser, takeEarlyStatus } from './earlyAnswers';
import { failureText } from './network';

// The layer between the authentication state and the host, which holds the tokens and signs
// the user in through the system browser.

/** The loopback address the host's sign-in redirects to; it has to be registered at Outline. */
export const REDIRECT_URI = 'http://127.0.0.1:53682/oauth';

/** The signed-in user can always be read from Outline. */
export const KNOWS_IDENTITY = true;

export type SignInOutcome =
  { outcome: 'success' } | { outcome: 'cancelled' } | { outcome: 'error'; message: string };

/** Told `signedIn`, and on a sign-out whether it came from the session expiring. */
export type SessionListener = (signedIn: boolean, expired: boolean) => void;

const listeners = new Set<SessionListener>();

function tellListeners(signedIn: boolean, expired = false): void {
  for (const listener of [...listeners]) listener(signedIn, expired);
}

/** Registers a listener told of every completed sign-in (true) and sign-out (false). */
export function onSessionChange(listener: SessionListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Whether the host holds a sign-in; any failure counts as signed out. */
export async function restoreSession(): Promise<boolean> {
  let signedIn = false;
  try {
    signedIn = (await (takeEarlyStatus() ?? desktopAuthStatus()))?.signedIn === true;
  } catch {
    // Counted as signed out.
  }
  if (!signedIn) dropEarlyUser();
  return signedIn;
}

// The host's texts for a browser sign-in that ran out of time or whose state did not match.
function isCancellation(message: string): boolean {
  const lower = message.toLowerCase();
  return lower.includes('timeout') || lower.includes('annullat');
}

/** Runs the host's browser sign-in. */
export async function signIn(): Promise<SignInOutcome> {
  let answer;
  try {
    answer = await desktopSignIn();
  } catch (failure) {
    const message = failureText(failure);
    return isCancellation(message) ? { outcome: 'cancelled' } : { outcome: 'error', message };
  }
  if (answer?.signedIn !== true) return { outcome: 'cancelled' };
  tellListeners(true);
  return { outcome: 'success' };
}

/** Asks the host to drop its tokens; the interface is signed out even when the host fails. */
export async function signOut(): Promise<void> {
  try {
    await desktopSignOut();
  } catch {
    // The tokens may outlive this page's sign-in; the next sign-in replaces them.
  }
  tellListeners(false);
}

/**
 * The host dropped its tokens on its own (Outline refused the token and its refresh): the
 * interface is signed out, but keeps what is on the device, so that text waiting to be sent goes
 * out once the same user signs in again.
 */
export function sessionEnded(): void {
  tellListeners(false, true);
}

/** The page never holds a token: calls made directly to Outline carry none of their own. */
export async function getAccessToken(): Promise<string | null> {
  return null;
}
