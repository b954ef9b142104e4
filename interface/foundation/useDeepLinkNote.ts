import { useCallback, useEffect, useMemo, useState } from 'react';
import { collectionIdFromUrl, noteIdFromUrl } from './links';
import { onOpenAddress, openedWithAddress } from './openedAddresses';

export interface DeepLink {
  noteId: string | null;
  collectionId: string | null;
}

export interface DeepLinkState extends DeepLink {
  /** Forgets the link once what it names has been opened. */
  clear: () => void;
}

const NONE: DeepLink = { noteId: null, collectionId: null };

/** The link an address names, or null when it names neither a note nor a collection. */
export function deepLinkOf(address: string): DeepLink | null {
  const noteId = noteIdFromUrl(address);
  if (noteId) return { noteId, collectionId: null };
  const collectionId = collectionIdFromUrl(address);
  if (collectionId) return { noteId: null, collectionId };
  return null;
}

/** The note or collection that the opening address, or the last address handed over, names. */
export function useDeepLinkNote(): DeepLinkState {
  const [link, setLink] = useState<DeepLink>(() => deepLinkOf(openedWithAddress()) ?? NONE);
  useEffect(
    () =>
      onOpenAddress((address) => {
        const next = deepLinkOf(address);
        if (next) setLink(next);
      }),
    [],
  );
  const clear = useCallback(() => setLink(NONE), []);
  // The same object until the link changes, so a new link can be told from a new render.
  return useMemo(() => ({ ...link, clear }), [link, clear]);
}
