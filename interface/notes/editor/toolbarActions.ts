// What the toolbar, the link dialog, the task boxes, the tail area and the title's return key do
// to the editor's state. Each action works on the focused block and leaves its input focused.

import type { Block } from '../format/block';
import { paragraphBlock, withText } from '../format/block';
import type { BlockKind } from '../format/blockKind';
import { setBlockKind } from '../format/blockKind';
import { replaceBlock } from '../format/editResult';
import { indentBlock } from '../format/indentBlock';
import { parseNoteBlocks } from '../format/parseNoteBlocks';
import { insertLink, toggleWrap } from '../format/rawMarkdownEdits';
import { serializeSpans } from '../format/serializeSpans';
import type { Mark } from '../format/span';
import { canonicalMarks, textOf } from '../format/span';
import { replaceRange, setLink, toggleMark } from '../format/spanEdits';
import type { Selection } from '../format/spanStyle';
import { hrefAt, marksAt, styleAt } from '../format/spanStyle';
import { toggleChecked } from '../format/toggleChecked';
import {
  applyResult,
  blockSpans,
  commit,
  focusBlock,
  focusedBlock,
  indexOfBlock,
  inputLength,
  refocus,
  type EditorState,
} from './editorState';

/** The delimiter each mark is written with when a block is edited as raw Markdown. */
export const MARK_DELIMITERS: Readonly<Record<Mark, string>> = {
  strong: '**',
  em: '*',
  strike: '~~',
  code: '`',
};

/** The marks the toolbar shows as active: the typing style's, else those at the selection. */
export function activeMarks(state: EditorState): readonly Mark[] {
  if (state.typingStyle) return state.typingStyle.marks;
  const block = focusedBlock(state);
  const spans = block && blockSpans(block);
  return spans ? marksAt(spans, state.selection) : [];
}

/**
 * A mark button: on a rich block, a caret sets the style of the next typed characters and a
 * range gets the mark toggled; on a raw block the selection is wrapped in the delimiter.
 */
export function markAction(state: EditorState, mark: Mark): EditorState {
  const block = focusedBlock(state);
  if (!block || block.type === 'rule') return state;
  const index = indexOfBlock(state, block.id);
  const { selection } = state;
  const spans = blockSpans(block);
  if (!spans) {
    const edit = toggleWrap(block.text, selection, MARK_DELIMITERS[mark]);
    return withSelection(
      state,
      replaceBlock(state.blocks, index, withText(block, edit.text)),
      edit.selection,
    );
  }
  if (selection.start === selection.end) {
    // Marks chosen one after another add up until the next typed character.
    const style = state.typingStyle ?? styleAt(spans, selection.start);
    const marks = style.marks.includes(mark)
      ? style.marks.filter((other) => other !== mark)
      : canonicalMarks([...style.marks, mark]);
    return refocus({ ...state, typingStyle: { marks, href: style.href } });
  }
  const toggled = toggleMark(spans, selection, mark);
  return withSelection(
    state,
    replaceBlock(state.blocks, index, withText(block, serializeSpans(toggled))),
    selection,
  );
}

function withSelection(
  state: EditorState,
  blocks: readonly Block[],
  selection: Selection,
): EditorState {
  const committed = commit(state, blocks);
  return refocus({ ...committed, selection, forcedSelection: { ...selection } });
}

/** A kind button: the focused block becomes that kind, or a paragraph again when it already is. */
export function kindAction(state: EditorState, kind: BlockKind): EditorState {
  const block = focusedBlock(state);
  if (!block || block.type === 'rule') return state;
  return refocus(
    applyResult(state, setBlockKind(state.blocks, indexOfBlock(state, block.id), kind)),
  );
}

/** An indent button: a list item one level in or out; nothing at the limits. */
export function indentAction(state: EditorState, delta: 1 | -1): EditorState {
  const block = focusedBlock(state);
  if (!block) return state;
  const result = indentBlock(state.blocks, indexOfBlock(state, block.id), delta);
  return refocus(result ? applyResult(state, result) : state);
}

/** Ticks or unticks a task item, wherever the focus is. */
export function toggleTask(state: EditorState, id: string): EditorState {
  const index = indexOfBlock(state, id);
  if (index < 0) return state;
  return commit(state, toggleChecked(state.blocks, index));
}

/** What the link dialog opens with: the block and selection it acts on, the link there, the text. */
export interface LinkRequest {
  readonly blockId: string;
  readonly selection: Selection;
  readonly href: string | null;
  readonly label: string;
}

/**
 * The link button: on a rich block it asks for the address (the request for the dialog); on a raw
 * block it writes the brackets and parentheses of a link around the selection.
 */
export function linkAction(state: EditorState): {
  state: EditorState;
  request: LinkRequest | null;
} {
  const block = focusedBlock(state);
  if (!block || block.type === 'rule') return { state, request: null };
  const spans = blockSpans(block);
  const { selection } = state;
  if (!spans) {
    const edit = insertLink(block.text, selection);
    const blocks = replaceBlock(
      state.blocks,
      indexOfBlock(state, block.id),
      withText(block, edit.text),
    );
    return { state: withSelection(state, blocks, edit.selection), request: null };
  }
  const request = {
    blockId: block.id,
    selection,
    href: hrefAt(spans, selection),
    label: textOf(spans).slice(selection.start, selection.end),
  };
  return { state, request };
}

/**
 * The link dialog's Save (with the address) or Remove (null). A caret gets the address as linked
 * text, the caret after it; a range is linked or unlinked and stays selected.
 */
export function submitLink(
  state: EditorState,
  request: LinkRequest,
  address: string | null,
): EditorState {
  const index = indexOfBlock(state, request.blockId);
  const block = state.blocks[index];
  const spans = block && blockSpans(block);
  if (!block || !spans) return refocus(state);
  const { start, end } = request.selection;
  if (start === end) {
    if (address === null) return withSelection(state, state.blocks, request.selection);
    const inserted = replaceRange(spans, start, start, address, { marks: [], href: address });
    const caret = { start: start + address.length, end: start + address.length };
    return withSelection(
      state,
      replaceBlock(state.blocks, index, withText(block, serializeSpans(inserted))),
      caret,
    );
  }
  const linked = setLink(spans, request.selection, address);
  return withSelection(
    state,
    replaceBlock(state.blocks, index, withText(block, serializeSpans(linked))),
    request.selection,
  );
}

/**
 * The blocks of an attachment's Markdown, put after the block focused now (at the end without
 * one), followed by a new empty paragraph that takes the caret.
 */
export function insertAttachment(state: EditorState, markdown: string): EditorState {
  const paragraph = paragraphBlock();
  const inserted = [...parseNoteBlocks(markdown), paragraph];
  const index = indexOfBlock(state, state.focusedId);
  const at = index < 0 ? state.blocks.length : index + 1;
  const blocks = [...state.blocks.slice(0, at), ...inserted, ...state.blocks.slice(at)];
  return refocus(commit(state, blocks, { id: paragraph.id, offset: 0 }));
}

/** The empty area under the last block: focuses a last empty paragraph, else adds one. */
export function tailPress(state: EditorState): EditorState {
  const last = state.blocks[state.blocks.length - 1];
  if (last && last.type === 'paragraph' && last.text === '') return focusBlock(state, last.id);
  const paragraph = paragraphBlock();
  return focusBlock(commit(state, [...state.blocks, paragraph]), paragraph.id);
}

/** The title's return key: the first block that is not a rule, with the caret at its end. */
export function titleReturn(state: EditorState): EditorState {
  const first = state.blocks.find((block) => block.type !== 'rule');
  if (!first) return tailPress(state);
  const end = inputLength(first);
  return focusBlock(state, first.id, { start: end, end });
}
