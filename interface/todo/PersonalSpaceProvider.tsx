import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { useAuth } from '../foundation/authState';
import { usePersonalSpace, type PersonalSpaceState } from './usePersonalSpace';

const PersonalSpaceContext = createContext<PersonalSpaceState | null>(null);

/** Resolves the signed-in user's personal space and offers it to everything inside. */
export function PersonalSpaceProvider({ children }: { children?: ReactNode }) {
  const { user, userError, reloadIdentity } = useAuth();
  const space = usePersonalSpace(user, userError);
  const { retry } = space;
  // Without a user there is nothing to resolve yet: read the user again instead.
  const value = useMemo(
    () => ({ ...space, retry: user ? retry : reloadIdentity }),
    [space, user, retry, reloadIdentity],
  );
  return <PersonalSpaceContext.Provider value={value}>{children}</PersonalSpaceContext.Provider>;
}

/** The personal space offered by the enclosing PersonalSpaceProvider. */
export function usePersonalSpaceContext(): PersonalSpaceState {
  const space = useContext(PersonalSpaceContext);
  if (!space) {
    throw new Error('usePersonalSpaceContext must be used inside <PersonalSpaceProvider>');
  }
  return space;
}
