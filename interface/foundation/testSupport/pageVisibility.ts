/** Shows or hides the page the way the platform does, announcing the change. */
export function setPageVisible(visible: boolean): void {
  Object.defineProperty(document, 'visibilityState', {
    value: visible ? 'visible' : 'hidden',
    configurable: true,
  });
  document.dispatchEvent(new Event('visibilitychange'));
}

/** Back to the page's own visibility state. */
export function restorePageVisibility(): void {
  Reflect.deleteProperty(document, 'visibilityState');
}
