// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { CATALOGUE, LANGUAGES, STRING_KEYS, type TextKey } from './catalogue';
import { translate } from './text';

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

describe('the catalogue', () => {
  it('has the languages in order it, en', () => {
    expect(LANGUAGES).toEqual(['it', 'en']);
  });

  it('holds 205 keys', () => {
    expect(STRING_KEYS).toHaveLength(205);
  });

  it('has the same keys in the same order in both languages', () => {
    for (const language of LANGUAGES) {
      expect(Object.keys(CATALOGUE[language])).toEqual(STRING_KEYS);
    }
  });

  it('names every key as a known group followed by a name', () => {
    const groups = new Set([
      'common',
      'auth',
      'desktop',
      'tabs',
      'sync',
      'todo',
      'notes',
      'editor',
      'link',
      'collections',
      'share',
      'invite',
      'attachment',
      'space',
      'network',
      'time',
    ]);
    const strays = STRING_KEYS.filter((key) => {
      const [group, name, ...rest] = key.split('.');
      return !groups.has(group ?? '') || !name || rest.length > 0;
    });
    expect(strays).toEqual([]);
  });

  it('gives each key the same placeholders in both languages, from the known set', () => {
    const known = new Set([
      'name',
      'title',
      'count',
      'when',
      'status',
      'reason',
      'visibility',
      'permission',
      'link',
    ]);
    for (const key of STRING_KEYS) {
      const italian = placeholders(CATALOGUE.it[key]);
      expect(placeholders(CATALOGUE.en[key]), key).toEqual(italian);
      expect(
        italian.filter((name) => !known.has(name ?? '')),
        key,
      ).toEqual([]);
    }
  });

  it('holds single-line, non-empty texts only', () => {
    for (const language of LANGUAGES) {
      const bad = STRING_KEYS.filter(
        (key) => !CATALOGUE[language][key] || /[\r\n]/.test(CATALOGUE[language][key]),
      );
      expect(bad, language).toEqual([]);
    }
  });
});

describe('telling texts', () => {
  it.each<[TextKey, Record<string, string | number> | undefined, string, string]>([
    ['auth.signOutTitle', undefined, 'Sign out of Tarn?', 'Uscire da Tarn?'],
    [
      'desktop.noBridge',
      undefined,
      'Desktop bridge unavailable.',
      'Bridge desktop non disponibile.',
    ],
    [
      'sync.stuck',
      { count: 2 },
      '2 waiting cannot be sent. Open the note to see why.',
      '2 in attesa non possono essere inviate. Apri la nota per vedere perché.',
    ],
    ['collections.deleteTitle', { name: 'Work' }, 'Delete “Work”?', 'Eliminare «Work»?'],
    ['sync.saving', undefined, 'saving…', 'salvataggio…'],
    [
      'invite.greeting',
      { name: 'Ada', title: 'Groceries' },
      'Hi Ada, I shared the note "Groceries" with you on Tarn.',
      'Ciao Ada, ti ho condiviso la nota "Groceries" su Tarn.',
    ],
    [
      'collections.deleteManyNotes',
      { count: 100 },
      "Every note in it — more than 100 — goes to Outline's trash too, where you can get them back for 30 days.",
      'Anche tutte le note che contiene — più di 100 — finiscono nel cestino, da dove puoi recuperarle per 30 giorni.',
    ],
    ['todo.addInSection', { title: 'Work' }, 'Add a task in Work', 'Aggiungi task in Work'],
    [
      'time.months',
      undefined,
      'Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec',
      'gen feb mar apr mag giu lug ago set ott nov dic',
    ],
    ['common.ok', undefined, 'OK', 'OK'],
  ])('%s', (key, params, english, italian) => {
    expect(translate('en', key, params)).toBe(english);
    expect(translate('it', key, params)).toBe(italian);
  });
});
