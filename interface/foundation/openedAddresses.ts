// Addresses the interface is asked to open: the one the page was opened with, and those handed
// to it later. The host hands one over by dispatching OPEN_ADDRESS_EVENT on the window with the
// address as the event's detail.

export const OPEN_ADDRESS_EVENT = 'tarn:open-address';

/** The page's own address when the interface loaded. */
export const START_ADDRESS: string = globalThis.location?.href ?? '';

/** Calls `listener` with every address handed to the page from now on; returns its remover. */
export function onOpenAddress(listener: (address: string) => void): () => void {
  const target = globalThis.window;
  if (!target) return () => undefined;
  const received = (event: Event) => {
    const { detail } = event as CustomEvent<unknown>;
    if (typeof detail === 'string') listener(detail);
  };
  target.addEventListener(OPEN_ADDRESS_EVENT, received);
  return () => target.removeEventListener(OPEN_ADDRESS_EVENT, received);
}
