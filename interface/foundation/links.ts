/** The domain on which shared links to notes and collections are published. */
export const LINK_DOMAIN = 'tarn.app';

export type LinkKind = 'note' | 'collection';

function idFromUrl(kind: LinkKind, url: string | null | undefined): string | undefined {
  const address = (url ?? '').trim();
  const pattern = new RegExp(`^(?:tarn://${kind}/|https?://[^/]*/${kind}/)([A-Za-z0-9_-]+)`);
  return pattern.exec(address)?.[1];
}

/** The note named by an app link ("tarn://note/…") or a web address whose path is "/note/…". */
export function noteIdFromUrl(url: string | null | undefined): string | undefined {
  return idFromUrl('note', url);
}

/** The collection named by "tarn://collection/…" or a web address whose path is "/collection/…". */
export function collectionIdFromUrl(url: string | null | undefined): string | undefined {
  return idFromUrl('collection', url);
}

/** The shareable address of a note. */
export function noteLink(id: string): string {
  return `https://${LINK_DOMAIN}/note/${id}`;
}

/** The shareable address of a collection. */
export function collectionLink(id: string): string {
  return `https://${LINK_DOMAIN}/collection/${id}`;
}
