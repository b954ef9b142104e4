import { desktopAuthStatus, type SignInState } from './bridge';
import { fetchCurrentUser } from './outline';
import type { OutlineUser } from './outlineTypes';

// The first two questions of every start, whether the host holds a sign-in and who is signed
// in, are put to the host while the interface is still being mounted, so their answers are on
// the way when it first needs them. Each answer is taken at most once.

let status: Promise<SignInState> | null = null;
let user: Promise<OutlineUser | null> | null = null;

function quiet<T>(request: Promise<T>): Promise<T> {
  // Whoever takes it sees the failure; until then it must not count as unhandled.
  request.catch(() => undefined);
  return request;
}

/** Asks both questions now. Without a sign-in the user question just fails and is dropped. */
export function askEarly(): void {
  status = quiet(desktopAuthStatus());
  user = quiet(fetchCurrentUser());
}

/** The early sign-in answer, if one was asked for and not yet taken. */
export function takeEarlyStatus(): Promise<SignInState> | null {
  const taken = status;
  status = null;
  return taken;
}

/** The early user request, for the identity load that follows a restored sign-in. */
export function takeEarlyUser(): Promise<OutlineUser | null> | null {
  const taken = user;
  user = null;
  return taken;
}

/** Drops the early user request: there was no sign-in to read it for. */
export function dropEarlyUser(): void {
  user = null;
}
