import { useSyncExternalStore } from 'react';

export interface Palette {
  /** Screen background; text and icons on accent buttons. */
  background: string;
  /** Primary text, sheet titles, ordinary sheet actions. */
  ink: string;
  /** Secondary text, labels, the cancel action. */
  subtle: string;
  /** Tertiary text, hints, inactive icons and tabs. */
  faint: string;
  /** Hairlines, borders, the sheet's grab bar. */
  rule: string;
  /** Active tab, buttons, links, busy indicators, the synced dot. */
  accent: string;
  /** Completed tasks and checked items. */
  done: string;
  /** Destructive actions and error texts. */
  danger: string;
  /** Action sheet surface. */
  sheet: string;
  /** Input fields and notice rows. */
  field: string;
  /** Backdrop behind sheets and dialogs. */
  overlay: string;
}

// Every colour that text is drawn in reads at 4.5:1 or more on the background, the sheet and
// the field colour of its palette, so hints and secondary labels stay legible.
export const LIGHT_PALETTE: Readonly<Palette> = {
  background: '#F4F8F7',
  ink: '#14211F',
  subtle: '#54615F',
  faint: '#5B6F6C',
  rule: '#D9E4E2',
  accent: '#0A796F',
  done: '#5D6F6C',
  danger: '#B9453D',
  sheet: '#FDFEFE',
  field: '#EAF1F0',
  overlay: 'rgba(12, 21, 20, 0.45)',
};

export const DARK_PALETTE: Readonly<Palette> = {
  background: '#0C1514',
  ink: '#E8EFEE',
  subtle: '#8A9A98',
  faint: '#748D89',
  rule: '#22312F',
  accent: '#42DED1',
  done: '#768C88',
  danger: '#E07A73',
  sheet: '#132220',
  field: '#0F1B1A',
  overlay: 'rgba(0, 0, 0, 0.6)',
};

export type ColorScheme = 'light' | 'dark';

const DARK_QUERY = '(prefers-color-scheme: dark)';

// One query object for the page: every themed component reads it on every render, and asking
// the engine for a new one each time costs more than the rest of a small row's render.
let cached: { from: typeof globalThis.matchMedia; query: MediaQueryList } | null = null;

function darkQuery(): MediaQueryList | null {
  const match = globalThis.matchMedia;
  if (typeof match !== 'function') return null;
  if (cached?.from !== match) cached = { from: match, query: match.call(globalThis, DARK_QUERY) };
  return cached.query;
}

function subscribe(onChange: () => void): () => void {
  const query = darkQuery();
  query?.addEventListener('change', onChange);
  return () => query?.removeEventListener('change', onChange);
}

function currentScheme(): ColorScheme {
  return darkQuery()?.matches ? 'dark' : 'light';
}

/** The system's colour scheme, following its changes while the page is open. */
export function useColorScheme(): ColorScheme {
  return useSyncExternalStore(subscribe, currentScheme, () => 'light');
}

/** The palette of the system's colour scheme; switches at once when the scheme changes. */
export function useTheme(): Readonly<Palette> {
  return useColorScheme() === 'dark' ? DARK_PALETTE : LIGHT_PALETTE;
}
