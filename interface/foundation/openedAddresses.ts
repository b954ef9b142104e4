// Addresses the interface is asked to open: the one the page was opened with, and those handed
// to it later. The host hands one over by dispatching OPEN_ADDRESS_EVENT on the window with the
// address as the event's detail.

export const OPEN_ADDRESS_EVENT = 'tarn:open-address';

/** The page's own address when the interface loaded. */
export const START_ADDRESS: string = globalThis.location?.href ?? '';

const listeners = new Set<(address: string) => void>();

// The last address handed over while nothing listened: the host hands over the link Tarn was
// started with as soon as the page has loaded, before the signed-in interface is there to hear it,
// and a link can arrive while the user is signed out.
let unheard: string | null = null;

globalThis.window?.addEventListener(OPEN_ADDRESS_EVENT, (event) => {
  const { detail } = event as CustomEvent<unknown>;
  if (typeof detail !== 'string') return;
  if (listeners.size === 0) unheard = detail;
  for (const listener of [...listeners]) listener(detail);
});

/**
 * The address the interface counts as opened with: the last one handed over before anything
 * listened, else the page's own.
 */
export function openedWithAddress(): string {
  return unheard ?? START_ADDRESS;
}

/** Calls `listener` with every address handed to the page from now on; returns its remover. */
export function onOpenAddress(listener: (address: string) => void): () => void {
  const own = (address: string) => listener(address);
  listeners.add(own);
  return () => listeners.delete(own);
}
