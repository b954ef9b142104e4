import { vi } from 'vitest';

/**
 * Installs a `matchMedia` whose dark-scheme query can be switched from a test, the way the
 * system switches its appearance. Returns the switch.
 */
export function fakeColorScheme(initiallyDark: boolean): (dark: boolean) => void {
  let dark = initiallyDark;
  const listeners = new Set<() => void>();
  const query = {
    media: '(prefers-color-scheme: dark)',
    get matches() {
      return dark;
    },
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', (media: string) => {
    if (media !== query.media) throw new Error(`unexpected media query ${media}`);
    return query;
  });
  return (nowDark) => {
    dark = nowDark;
    listeners.forEach((listener) => listener());
  };
}
