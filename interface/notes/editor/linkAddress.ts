import { outlineAbsolute } from '../attachments/outlineAbsolute';

const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;

/** The schemes a link in a note may open: everything else does nothing. */
const OPENABLE_SCHEMES: ReadonlySet<string> = new Set(['http:', 'https:', 'mailto:']);

/**
 * The address typed in the link dialog as it is stored: trimmed, taken as it is when it starts
 * with a scheme, else on https. Null for an empty field, which removes the link.
 */
export function linkAddress(typed: string): string | null {
  const address = typed.trim();
  if (address === '') return null;
  return SCHEME.test(address) ? address : `https://${address}`;
}

/**
 * The address a link of a note opens in the system browser, or null when it may not open:
 * note text is other people's content, so only web and mail addresses leave the app.
 */
export function openableAddress(href: string): string | null {
  let url: URL;
  try {
    url = new URL(outlineAbsolute(href.trim()));
  } catch {
    return null;
  }
  return OPENABLE_SCHEMES.has(url.protocol) ? url.href : null;
}
