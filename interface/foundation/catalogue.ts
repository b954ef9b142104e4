import { ENGLISH_TEXTS } from './englishTexts';
import { ITALIAN_TEXTS, type TextKey } from './italianTexts';

export type { TextKey };

/** The interface languages, in catalogue order. */
export const LANGUAGES = ['it', 'en'] as const;
export type Language = (typeof LANGUAGES)[number];

export const CATALOGUE: Readonly<Record<Language, Readonly<Record<TextKey, string>>>> = {
  it: ITALIAN_TEXTS,
  en: ENGLISH_TEXTS,
};

/** Every key of the catalogue, in catalogue order. */
export const STRING_KEYS: readonly TextKey[] = Object.keys(ITALIAN_TEXTS) as TextKey[];
