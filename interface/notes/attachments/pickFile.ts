import { desktopPickFile } from '../../foundation/bridge';
import { errorFromHostRejection } from '../../foundation/hostFailures';
import { t } from '../../foundation/text';
import type { AttachSource, PickedFile } from '../editor/attachmentFlow';
import { pickedFileFrom } from './pickedFile';

async function choose(kind: 'image' | 'file'): Promise<PickedFile | null> {
  let chosen;
  try {
    chosen = await desktopPickFile(
      kind,
      t(kind === 'image' ? 'attachment.chooseImage' : 'attachment.chooseFile'),
    );
  } catch (rejection) {
    throw errorFromHostRejection(rejection);
  }
  return chosen ? pickedFileFrom(chosen, kind, t('attachment.defaultName')) : null;
}

/** One image from the host's chooser, or null when the user cancels. */
export const pickImage = (): Promise<PickedFile | null> => choose('image');

/** The desktop has no camera here: a photo is picked like any image. */
export const takePhoto = pickImage;

/** Any file, or null when the user cancels. */
export const pickFile = (): Promise<PickedFile | null> => choose('file');

/** The picker for a source of the editor's toolbar. */
export function pickFrom(source: AttachSource): Promise<PickedFile | null> {
  return source === 'file' ? pickFile() : pickImage();
}
