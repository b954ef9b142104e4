import { CATALOGUE, type Language, type TextKey } from './catalogue';
import { LANGUAGE } from './language';

export type TextParams = Readonly<Record<string, string | number>>;

const PLACEHOLDER = /\{(\w+)\}/g;

/** The text of `key` in the interface language, with its placeholders filled from `params`. */
export function t(key: TextKey, params?: TextParams): string {
  return translate(LANGUAGE, key, params);
}

/** The text of `key` in a named language, with its placeholders filled from `params`. */
export function translate(language: Language, key: TextKey, params?: TextParams): string {
  return fillPlaceholders(CATALOGUE[language][key], params);
}

/**
 * Replaces every "{name}" whose name `params` holds, in one left-to-right pass: inserted values
 * are never scanned again, and placeholders without a parameter stay as written.
 */
export function fillPlaceholders(text: string, params?: TextParams): string {
  if (!params) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.hasOwn(params, name) ? valueText(params[name] as string | number) : whole,
  );
}

function valueText(value: string | number): string {
  return typeof value === 'number' ? plainNumber(value) : String(value);
}

/** A number in plain decimal notation, never in exponent form (1e21 becomes 21 digits). */
export function plainNumber(value: number): string {
  const text = String(value);
  const match = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!match) return text;
  const [, sign, lead, rest = '', exponentText] = match;
  const digits = `${lead}${rest}`;
  const point = 1 + Number(exponentText);
  if (point <= 0) return `${sign}0.${'0'.repeat(-point)}${digits}`;
  return `${sign}${digits.padEnd(point, '0')}`;
}
