// The application is active while the page is visible and in the background while it is hidden.

export type AppStateListener = (active: boolean) => void;

/** True while the page is visible. */
export function isAppActive(): boolean {
  return globalThis.document?.visibilityState !== 'hidden';
}

/** Calls `listener` with the new state on every change of the page's visibility. */
export function onAppStateChange(listener: AppStateListener): () => void {
  const document = globalThis.document;
  if (!document) return () => undefined;
  const changed = () => listener(isAppActive());
  document.addEventListener('visibilitychange', changed);
  return () => document.removeEventListener('visibilitychange', changed);
}
