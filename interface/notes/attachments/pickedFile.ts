import type { HostPickedFile } from '../../foundation/bridge';
import type { PickedFile } from '../editor/attachmentFlow';

/** File name extensions, in lower case, and the media types they stand for. */
export const EXTENSION_TYPES: readonly (readonly [string, string])[] = [
  ['jpg', 'image/jpeg'],
  ['jpeg', 'image/jpeg'],
  ['png', 'image/png'],
  ['gif', 'image/gif'],
  ['webp', 'image/webp'],
  ['heic', 'image/heic'],
  ['pdf', 'application/pdf'],
];

/** The media type of a file name's extension in the table, or null. */
export function typeOfName(name: string): string | null {
  const dot = name.lastIndexOf('.');
  if (dot < 0) return null;
  const extension = name.slice(dot + 1).toLowerCase();
  return EXTENSION_TYPES.find(([known]) => known === extension)?.[1] ?? null;
}

/** The last segment of an address, without its query. */
function lastSegment(uri: string): string {
  return (uri.split('/').pop() ?? '').split('?')[0]!;
}

/**
 * An image's name: the chooser's file name when it has one; else the address's last segment when
 * that looks like a file name; else the default name with the extension of the image's type.
 */
export function imageName(
  pickerName: string | null | undefined,
  uri: string,
  contentType: string,
  defaultName: string,
): string {
  const trimmed = pickerName?.trim() ?? '';
  if (trimmed) return trimmed;
  const segment = lastSegment(uri);
  if (segment.includes('.')) return segment;
  const extension = EXTENSION_TYPES.find(([, type]) => type === contentType)?.[0] ?? 'jpg';
  return `${defaultName}.${extension}`;
}

/**
 * The picked file for what the chooser answered. A type the chooser reports, even an empty one,
 * is kept; without one the extension decides, else the fallback of the kind.
 */
export function pickedFileFrom(
  chosen: HostPickedFile,
  wanted: 'image' | 'file',
  defaultName: string,
): PickedFile {
  const reported = typeof chosen.contentType === 'string' ? chosen.contentType : null;
  const fallback = wanted === 'image' ? 'image/jpeg' : 'application/octet-stream';
  const contentType = reported ?? typeOfName(chosen.name ?? '') ?? fallback;
  const size = Number.isFinite(chosen.size) && chosen.size > 0 ? chosen.size : 0;
  if (wanted === 'image') {
    return {
      uri: chosen.uri,
      name: imageName(chosen.name, chosen.uri, contentType, defaultName),
      contentType,
      size,
      kind: 'image',
    };
  }
  return {
    uri: chosen.uri,
    name: chosen.name ?? '',
    contentType,
    size,
    kind: contentType.startsWith('image/') ? 'image' : 'file',
  };
}

/** The file name written in the upload form: slashes made underscores, then percent-encoded. */
export function formFileName(name: string): string {
  return encodeURIComponent(name.replaceAll('/', '_'));
}
