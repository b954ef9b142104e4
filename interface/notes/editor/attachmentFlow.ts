// The attachment flow as the editor sees it: pick a file from a source, upload it for the note,
// get back the Markdown to insert. The attachments module provides it; the editor inserts its
// Markdown after the focused block (toolbarActions.insertAttachment).

/** Where a file comes from: the image library, the camera, or any file. */
export type AttachSource = 'image' | 'camera' | 'file';

/** A file the user picked. */
export interface PickedFile {
  readonly uri: string;
  readonly name: string;
  readonly contentType: string;
  readonly size: number;
  readonly kind: 'image' | 'file';
}

export interface AttachmentFlow {
  /** The picked file, or null when the user cancelled. */
  pick(source: AttachSource): Promise<PickedFile | null>;
  /** Uploads the file for the note (its document id, or null) and gives the Markdown to insert. */
  upload(file: PickedFile, documentId: string | null): Promise<{ markdown: string }>;
}
