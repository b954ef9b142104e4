import type { AttachmentUpload } from '../../foundation/outlineTypes';
import { stripTrailingSlashes } from '../../foundation/config';
import type { PickedFile } from '../editor/attachmentFlow';

const WEB_ADDRESS = /^https?:/i;

/**
 * Where the bytes go: the PUT address or the form's address, made absolute on the Outline server
 * when relative. Null when Outline named no target.
 */
export function uploadTargetOf(answer: AttachmentUpload, outlineUrl: string): string | null {
  const named = (answer.mode === 'put' ? answer.url : answer.uploadUrl) ?? '';
  if (WEB_ADDRESS.test(named)) return named;
  const base = stripTrailingSlashes(outlineUrl);
  const target = named.startsWith('/') ? `${base}${named}` : `${base}/${named}`;
  return named === '' || target === base || target === `${base}/` ? null : target;
}

/** The Markdown that shows the attachment in the note: an image line or a link. */
export function attachmentMarkdown(file: PickedFile, answer: AttachmentUpload): string {
  const url = answer.attachment.url;
  const name = answer.attachment.name || file.name;
  const link = `[${name}](${url})`;
  return file.kind === 'image' ? `!${link}` : link;
}

/** The form's fields in the order Outline gave them. */
export function formFields(answer: AttachmentUpload): [string, string][] {
  return Object.entries(answer.form ?? {}).map(([name, value]) => [name, String(value)]);
}
