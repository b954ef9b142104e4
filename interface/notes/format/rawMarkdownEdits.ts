import type { Selection } from './spanStyle';

/** A raw Markdown text with the selection to show in it. */
export interface TextEdit {
  readonly text: string;
  readonly selection: Selection;
}

/**
 * Wraps the selection in a delimiter, or unwraps it when the delimiter stands right around it
 * or at both of its ends.
 */
export function toggleWrap(text: string, selection: Selection, delimiter: string): TextEdit {
  const { start, end } = selection;
  const length = delimiter.length;
  const selected = text.slice(start, end);
  if (
    start >= length &&
    text.slice(start - length, start) === delimiter &&
    text.slice(end, end + length) === delimiter
  ) {
    return {
      text: text.slice(0, start - length) + selected + text.slice(end + length),
      selection: { start: start - length, end: end - length },
    };
  }
  if (
    selected.length >= 2 * length &&
    selected.startsWith(delimiter) &&
    selected.endsWith(delimiter)
  ) {
    return {
      text: text.slice(0, start) + selected.slice(length, -length) + text.slice(end),
      selection: { start, end: end - 2 * length },
    };
  }
  return {
    text: text.slice(0, start) + delimiter + selected + delimiter + text.slice(end),
    selection: { start: start + length, end: end + length },
  };
}

/**
 * Makes a link of the selection: an address becomes the target with the caret in the empty
 * label; any other text becomes the label with the caret in the empty target.
 */
export function insertLink(text: string, selection: Selection): TextEdit {
  const { start, end } = selection;
  const selected = text.slice(start, end);
  const address = selected.trim();
  if (/^(?:https?:\/\/|mailto:)\S*$/.test(address)) {
    return {
      text: `${text.slice(0, start)}[](${address})${text.slice(end)}`,
      selection: { start: start + 1, end: start + 1 },
    };
  }
  const caret = start + selected.length + 3;
  return {
    text: `${text.slice(0, start)}[${selected}]()${text.slice(end)}`,
    selection: { start: caret, end: caret },
  };
}
