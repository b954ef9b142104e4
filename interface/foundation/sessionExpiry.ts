import { desktopAuthStatus } from './bridge';
import { sessionEnded } from './session';

// Outline answered 401 through the host: the host refreshes and retries before that, and drops
// its tokens when even that fails. Once it holds none, nothing will succeed until the user signs
// in again, so the sign-in screen is shown; the device data (and the outbox) stay.

let checking: Promise<void> | null = null;

/** Asks the host whether it still holds a sign-in, once at a time; ends the session if not. */
export function noteUnauthorized(): Promise<void> {
  checking ??= (async () => {
    try {
      const state = await desktopAuthStatus();
      if (state?.signedIn !== true) sessionEnded();
    } catch {
      // The host could not tell: the caller's own error is shown instead.
    } finally {
      checking = null;
    }
  })();
  return checking;
}
