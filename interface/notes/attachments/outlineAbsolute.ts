import { DESKTOP_CONFIG, stripTrailingSlashes } from '../../foundation/config';

const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;

/**
 * An address as the system browser needs it: one with a scheme as it is, any other (a path on
 * the Outline server, as Outline writes attachment and document links) on the Outline server.
 */
export function outlineAbsolute(
  address: string,
  outlineUrl: string = DESKTOP_CONFIG?.outlineUrl ?? '',
): string {
  if (SCHEME.test(address)) return address;
  const base = stripTrailingSlashes(outlineUrl);
  return address.startsWith('/') ? `${base}${address}` : `${base}/${address}`;
}
