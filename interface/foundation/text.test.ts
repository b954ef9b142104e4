// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { LANGUAGE } from './language';
import { fillPlaceholders, plainNumber, t, translate } from './text';

describe('fillPlaceholders', () => {
  it.each([
    ['no map: the text comes back exactly', '{count} notes', undefined, '{count} notes'],
    ['a named value replaces its placeholder', '{count} notes', { count: 3 }, '3 notes'],
    ['a map without the name leaves it', '{count} notes', { other: 1 }, '{count} notes'],
    [
      'an inserted value is not scanned again',
      '{count} notes',
      { count: '{count}' },
      '{count} notes',
    ],
    ['every occurrence is filled', '{a} and {a}', { a: 'x' }, 'x and x'],
    [
      'several names in one pass',
      '{name}, {visibility}',
      { name: 'Work', visibility: 'private' },
      'Work, private',
    ],
    ['names made of word characters only', '{a-b} {a_b1}', { 'a-b': 1, a_b1: 2 }, '{a-b} 2'],
    ['empty braces stay', '{} {x}', { x: 'y' }, '{} y'],
    ['a value may be empty', '[{x}]', { x: '' }, '[]'],
    ['inherited names do not count', '{toString}', {}, '{toString}'],
  ])('%s', (_, text, params, expected) => {
    expect(fillPlaceholders(text, params)).toBe(expected);
  });
});

describe('plainNumber', () => {
  it.each([
    [3, '3'],
    [-2.5, '-2.5'],
    [0, '0'],
    [1e21, '1000000000000000000000'],
    [-1.5e22, '-15000000000000000000000'],
    [1.5e-7, '0.00000015'],
    [-2e-9, '-0.000000002'],
  ])('%d reads %s', (value, expected) => {
    expect(plainNumber(value)).toBe(expected);
  });
});

describe('translate', () => {
  it.each([
    ['en', 3, '3 notes waiting to sync'],
    ['it', 3, '3 note in attesa di sincronizzazione'],
    ['en', 1e21, '1000000000000000000000 notes waiting to sync'],
  ] as const)('fills sync.pendingMany in %s', (language, count, expected) => {
    expect(translate(language, 'sync.pendingMany', { count })).toBe(expected);
  });

  it('leaves the placeholder without parameters', () => {
    expect(translate('en', 'sync.pendingMany')).toBe('{count} notes waiting to sync');
  });

  it('looks texts up in the interface language', () => {
    expect(t('sync.stuck', { count: 2 })).toBe(translate(LANGUAGE, 'sync.stuck', { count: 2 }));
  });
});
