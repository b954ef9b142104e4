import { DESKTOP_CONFIG, stripTrailingSlashes } from '../../foundation/config';
import { outlineAbsolute } from './outlineAbsolute';

/** The host's scheme for images of notes (served with the user's sign-in, kept for offline). */
export const IMAGE_SCHEME_PREFIX = 'tarn-image://image/?src=';

/** The Outline routes an image of a note is fetched from. */
const ATTACHMENT_ROUTES = ['/api/attachments.redirect', '/api/files.get'];

function isOutlineAttachment(address: string, outlineUrl: string): boolean {
  let target: URL;
  let server: URL;
  try {
    target = new URL(address);
    server = new URL(stripTrailingSlashes(outlineUrl));
  } catch {
    return false;
  }
  if (target.origin !== server.origin) return false;
  const base = stripTrailingSlashes(server.pathname);
  return ATTACHMENT_ROUTES.some((route) => target.pathname === `${base}${route}`);
}

/**
 * The source an image of a note is drawn from: Outline's attachments come through the host, which
 * adds the user's sign-in and keeps a copy for offline use. Any other address is not loaded into
 * the page (note text may name any address): the promise rejects and the image shows its frame.
 */
export async function attachmentSource(
  src: string,
  outlineUrl: string = DESKTOP_CONFIG?.outlineUrl ?? '',
): Promise<{ uri: string }> {
  const absolute = outlineAbsolute(src, outlineUrl);
  if (!outlineUrl || !isOutlineAttachment(absolute, outlineUrl)) {
    throw new Error(`not an Outline attachment: ${absolute}`);
  }
  return { uri: `${IMAGE_SCHEME_PREFIX}${encodeURIComponent(absolute)}` };
}
