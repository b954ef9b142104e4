import { IS_DESKTOP } from '../../foundation/bridge';
import type { AttachmentFlow, AttachSource } from '../editor/attachmentFlow';
import { pickFrom } from './pickFile';
import { uploadAttachment } from './uploadAttachment';

/** Attachments need the host: it chooses the files and sends their bytes. */
export const ATTACHMENTS_SUPPORTED = IS_DESKTOP;

// The image library and the camera are one image chooser on the desktop.
const DESKTOP_SOURCES: readonly AttachSource[] = ['image', 'file'];

/** Picking and uploading through the desktop host. */
export const DESKTOP_ATTACHMENTS: AttachmentFlow = {
  sources: DESKTOP_SOURCES,
  pick: pickFrom,
  upload: uploadAttachment,
};
