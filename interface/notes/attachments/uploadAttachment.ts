import { desktopUpload, type ForwardingResult } from '../../foundation/bridge';
import { DESKTOP_CONFIG } from '../../foundation/config';
import { OutlineHttpError } from '../../foundation/errors';
import { errorFromHostRejection } from '../../foundation/hostFailures';
import { withNetworkRetry } from '../../foundation/network';
import { createAttachment } from '../../foundation/outline';
import type { AttachmentUpload } from '../../foundation/outlineTypes';
import { t } from '../../foundation/text';
import type { PickedFile } from '../editor/attachmentFlow';
import { formFileName } from './pickedFile';
import { attachmentMarkdown, formFields, uploadTargetOf } from './uploadRules';

export interface UploadResult {
  markdown: string;
  url: string;
}

async function createRecord(
  file: PickedFile,
  documentId: string | null,
): Promise<AttachmentUpload> {
  try {
    return await createAttachment({
      name: file.name,
      contentType: file.contentType,
      size: file.size,
      documentId: documentId ?? undefined,
    });
  } catch (failure) {
    if (failure instanceof OutlineHttpError && failure.status === 403) {
      throw new Error(t('attachment.scope'), { cause: failure });
    }
    throw failure;
  }
}

async function sendThroughHost(
  file: PickedFile,
  answer: AttachmentUpload,
  target: string,
): Promise<ForwardingResult> {
  const put = answer.mode === 'put';
  try {
    return await desktopUpload({
      file: file.uri,
      url: target,
      mode: put ? 'put' : 'post',
      ...(put ? { headers: answer.headers ?? {} } : { form: formFields(answer) }),
      fileName: formFileName(file.name),
      contentType: file.contentType,
    });
  } catch (rejection) {
    throw errorFromHostRejection(rejection);
  }
}

/**
 * Uploads a picked file for a note: Outline makes the attachment record and names where the
 * bytes go; the host streams the file there. The Markdown comes back only once the bytes are
 * stored, so a failed upload leaves nothing in the note. A file over Outline's size limit is
 * refused by attachments.create, with Outline's message, before any byte is sent.
 */
export async function uploadAttachment(
  file: PickedFile,
  documentId: string | null,
  outlineUrl: string = DESKTOP_CONFIG?.outlineUrl ?? '',
): Promise<UploadResult> {
  const answer = await createRecord(file, documentId);
  const target = uploadTargetOf(answer, outlineUrl);
  if (target === null) throw new Error(t('attachment.noTarget'));
  const sent = await withNetworkRetry(() => sendThroughHost(file, answer, target));
  if (sent.status < 200 || sent.status > 299) {
    throw new Error(t('attachment.rejected', { status: sent.status }));
  }
  return { markdown: attachmentMarkdown(file, answer), url: answer.attachment.url };
}
