// Other parts of the system may change an open document through the controller that owns it,
// so the change is shown and saved like one the user made. One editor per document id.

export type RemoteEditResult = 'unavailable' | 'nothing' | 'applied';

/** Turns the latest text of the document into a new text, or into nothing for no change. */
export type TextTransform = (text: string) => string | null | undefined;

/**
 * Applies a transformation: "unavailable" when the document has no text yet, "nothing" when the
 * transformation gives nothing, "applied" once the result is shown and waiting to be saved.
 */
export type RemoteEditor = (transform: TextTransform) => RemoteEditResult;

const editors = new Map<string, RemoteEditor>();

/**
 * Registers the editor of a document, replacing an earlier one. The returned function removes
 * it, but only while it is still the registered editor.
 */
export function registerRemoteEditor(documentId: string, editor: RemoteEditor): () => void {
  editors.set(documentId, editor);
  return () => {
    if (editors.get(documentId) === editor) editors.delete(documentId);
  };
}

export function remoteEditor(documentId: string): RemoteEditor | undefined {
  return editors.get(documentId);
}
