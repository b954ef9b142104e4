import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { failureText } from '../foundation/network';
import type { OutlineUser } from '../foundation/outlineTypes';
import { t } from '../foundation/text';
import { forgetPersonalSpace, resolvePersonalSpace, type PersonalSpace } from './personalSpace';

export type PersonalSpaceStatus = 'loading' | 'ready' | 'error';

export interface PersonalSpaceState {
  status: PersonalSpaceStatus;
  collectionId: string | null;
  todoDocId: string | null;
  error: string | null;
  /** Starts a new resolution. */
  retry: () => void;
  /**
   * Reports that the to-do document with this id no longer exists on Outline. The first report
   * about the document in use forgets the stored record and resolves the space again, so a new
   * to-do document is found or created; later reports in the same session change nothing.
   */
  todoDocumentGone: (todoDocId: string) => void;
}

// What new inputs mean before any resolution has run: a user is being resolved, a failure to read
// the user is an error, and neither changes nothing.
function settledBeforeResolving(
  user: OutlineUser | null,
  userError: string | null,
): Pick<Resolution, 'status' | 'error'> | null {
  if (user) return { status: 'loading', error: null };
  if (userError) return { status: 'error', error: t('space.identity', { reason: userError }) };
  return null;
}

interface Resolution {
  status: PersonalSpaceStatus;
  space: PersonalSpace | null;
  error: string | null;
}

/** The personal space of `user`, resolved again whenever the user, its error or `retry` changes. */
export function usePersonalSpace(
  user: OutlineUser | null,
  userError: string | null,
): PersonalSpaceState {
  const [attempt, setAttempt] = useState(0);
  const [resolution, setResolution] = useState<Resolution>(() => ({
    status: 'loading',
    space: null,
    error: null,
    ...settledBeforeResolving(user, userError),
  }));
  const replaced = useRef(false);

  // New inputs settle the state at once; the resolution itself runs in the effect below.
  const [inputs, setInputs] = useState({ user, userError, attempt });
  if (inputs.user !== user || inputs.userError !== userError || inputs.attempt !== attempt) {
    setInputs({ user, userError, attempt });
    const settled = settledBeforeResolving(user, userError);
    if (settled) setResolution((previous) => ({ ...previous, ...settled }));
  }

  // A layout effect starts this before the frame is painted rather than after it: each step
  // from page load to the list on screen would otherwise wait for a paint.
  useLayoutEffect(() => {
    if (!user) return;
    let current = true;
    resolvePersonalSpace(user).then(
      (space) => {
        if (current) setResolution({ status: 'ready', space, error: null });
      },
      (failure: unknown) => {
        if (current) {
          setResolution((previous) => ({
            ...previous,
            status: 'error',
            error: failureText(failure),
          }));
        }
      },
    );
    return () => {
      current = false;
    };
  }, [user, userError, attempt]);

  const retry = useCallback(() => setAttempt((count) => count + 1), []);

  const userId = user?.id ?? null;
  const inUse = resolution.space?.todoDocId ?? null;
  const todoDocumentGone = useCallback(
    (todoDocId: string) => {
      if (replaced.current || userId === null || todoDocId !== inUse) return;
      replaced.current = true;
      forgetPersonalSpace(userId);
      setAttempt((count) => count + 1);
    },
    [userId, inUse],
  );

  // The record stays while a new resolution runs; only "ready" says it is current.
  return useMemo(
    () => ({
      status: resolution.status,
      collectionId: resolution.space?.collectionId ?? null,
      todoDocId: resolution.space?.todoDocId ?? null,
      error: resolution.error,
      retry,
      todoDocumentGone,
    }),
    [resolution, retry, todoDocumentGone],
  );
}
