import type { Language } from './catalogue';

/** Where the platform's locale can come from, most trusted first. */
export interface LocaleSources {
  formattingLocale: () => string | undefined;
  preferredLanguage: () => string | undefined;
}

const PLATFORM_LOCALE_SOURCES: LocaleSources = {
  formattingLocale: () => Intl.DateTimeFormat().resolvedOptions().locale,
  preferredLanguage: () => globalThis.navigator?.language,
};

/** Maps a locale tag to the interface language: Italian for any "it…" tag, English otherwise. */
export function languageOf(locale: string): Language {
  return locale.toLowerCase().startsWith('it') ? 'it' : 'en';
}

/** The locale the date formatting resolves to, else the preferred language, else "en". */
export function platformLocale(sources: LocaleSources = PLATFORM_LOCALE_SOURCES): string {
  let locale: string | undefined;
  try {
    locale = sources.formattingLocale();
  } catch {
    locale = undefined;
  }
  if (!locale) locale = sources.preferredLanguage();
  return locale || 'en';
}

/** The interface language, chosen once when the page loads. */
export const LANGUAGE: Language = languageOf(platformLocale());
