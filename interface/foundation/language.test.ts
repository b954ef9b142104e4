// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { LANGUAGE, languageOf, platformLocale, type LocaleSources } from './language';

describe('languageOf', () => {
  it.each([
    ['it', 'it'],
    ['it-IT', 'it'],
    ['IT-CH', 'it'],
    ['en-GB', 'en'],
    ['de-DE', 'en'],
    ['fr', 'en'],
    ['', 'en'],
  ])('%j speaks %s', (locale, language) => {
    expect(languageOf(locale)).toBe(language);
  });
});

describe('platformLocale', () => {
  const sources = (
    formattingLocale: LocaleSources['formattingLocale'],
    preferredLanguage: LocaleSources['preferredLanguage'],
  ): LocaleSources => ({ formattingLocale, preferredLanguage });
  const failing = () => {
    throw new RangeError('no locale data');
  };

  it.each([
    [
      'the formatting locale first',
      sources(
        () => 'it-IT',
        () => 'en-US',
      ),
      'it-IT',
    ],
    ['the preferred language when formatting fails', sources(failing, () => 'it-CH'), 'it-CH'],
    [
      'the preferred language when formatting gives nothing',
      sources(
        () => '',
        () => 'de',
      ),
      'de',
    ],
    ['"en" when neither source answers', sources(failing, () => undefined), 'en'],
    [
      '"en" when both sources are empty',
      sources(
        () => '',
        () => '',
      ),
      'en',
    ],
  ])('takes %s', (_, given, expected) => {
    expect(platformLocale(given)).toBe(expected);
  });
});

it('fixes the interface language from the platform locale at load', () => {
  expect(LANGUAGE).toBe(languageOf(platformLocale()));
});
