// The editor's own state between keystrokes: the block list it edits, which block has the input
// focus and where its selection is, and the style chosen for the next typed characters. Pure
// values; every step returns a new state and leaves the old one as it was.

import type { Block } from '../format/block';
import { paragraphBlock } from '../format/block';
import type { Caret, EditResult } from '../format/editResult';
import { parseNoteBlocks } from '../format/parseNoteBlocks';
import type { Span } from '../format/span';
import { textOf } from '../format/span';
import type { Selection, TypingStyle } from '../format/spanStyle';
import { spansOf } from '../format/spansOf';

export interface EditorState {
  /** Never empty. */
  readonly blocks: readonly Block[];
  readonly focusedId: string | null;
  /** The focused input's selection: visible-text offsets in a rich input, Markdown offsets otherwise. */
  readonly selection: Selection;
  /** A selection the input takes on its next rendering; a new object each time it is set. */
  readonly forcedSelection: Selection | null;
  readonly typingStyle: TypingStyle | null;
  /** Goes up when the focused input is to take the keyboard focus again. */
  readonly focusRequest: number;
}

const NO_SELECTION: Selection = { start: 0, end: 0 };

/** The state of a freshly read body: its blocks (one empty paragraph for an empty body), no focus. */
export function readBody(markdown: string): EditorState {
  const blocks = parseNoteBlocks(markdown);
  return {
    blocks: blocks.length > 0 ? blocks : [paragraphBlock()],
    focusedId: null,
    selection: NO_SELECTION,
    forcedSelection: null,
    typingStyle: null,
    focusRequest: 0,
  };
}

const RICH_TYPES: ReadonlySet<Block['type']> = new Set(['paragraph', 'heading', 'list', 'quote']);

/** The spans a block is edited with, or null when it is edited as raw Markdown. */
export function blockSpans(block: Block): readonly Span[] | null {
  return RICH_TYPES.has(block.type) ? spansOf(block.text) : null;
}

/** The length of the text its input shows: the visible text when rich, the Markdown otherwise. */
export function inputLength(block: Block): number {
  const spans = blockSpans(block);
  return spans ? textOf(spans).length : block.text.length;
}

/**
 * An offset into a block's Markdown as an offset into its input: for a rich block, the end of the
 * Markdown is the end of the visible text and any other offset is capped at the visible length.
 */
export function inputOffset(block: Block, offset: number): number {
  const spans = blockSpans(block);
  if (!spans) return offset;
  const visible = textOf(spans).length;
  return offset >= block.text.length ? visible : Math.min(offset, visible);
}

export function indexOfBlock(state: EditorState, id: string | null): number {
  return id === null ? -1 : state.blocks.findIndex((block) => block.id === id);
}

export function focusedBlock(state: EditorState): Block | null {
  return state.blocks[indexOfBlock(state, state.focusedId)] ?? null;
}

/** A caret in input offsets: the focus goes to its block with the selection there. */
export interface InputCaret {
  readonly id: string;
  readonly offset: number;
}

/**
 * Takes a block list and, optionally, a caret. The typing style is forgotten when the focus moves
 * to another block.
 */
export function commit(
  state: EditorState,
  blocks: readonly Block[],
  caret?: InputCaret,
): EditorState {
  const next = blocks === state.blocks ? state : { ...state, blocks };
  if (!caret) return next;
  const selection = { start: caret.offset, end: caret.offset };
  return {
    ...next,
    focusedId: caret.id,
    selection,
    forcedSelection: { ...selection },
    typingStyle: caret.id === state.focusedId ? state.typingStyle : null,
  };
}

/** An edit result committed with its caret converted to the target block's input. */
export function applyResult(state: EditorState, result: EditResult): EditorState {
  return commit(state, result.blocks, inputCaret(result.blocks, result.caret));
}

function inputCaret(blocks: readonly Block[], caret: Caret): InputCaret {
  const block = blocks.find((candidate) => candidate.id === caret.id);
  return { id: caret.id, offset: block ? inputOffset(block, caret.offset) : caret.offset };
}

/** Gives a block the focus, with the selection given or the caret at the end of its input. */
export function focusBlock(state: EditorState, id: string, selection?: Selection): EditorState {
  const block = state.blocks.find((candidate) => candidate.id === id);
  if (!block || block.type === 'rule') return state;
  const end = inputLength(block);
  const wanted = selection ?? { start: end, end };
  const clamped = { start: Math.min(wanted.start, end), end: Math.min(wanted.end, end) };
  return {
    ...state,
    focusedId: id,
    selection: clamped,
    forcedSelection: { ...clamped },
    typingStyle: id === state.focusedId ? state.typingStyle : null,
    focusRequest: state.focusRequest + 1,
  };
}

/** The selection the focused input reports; the same state when nothing moved. */
export function selectionChanged(state: EditorState, selection: Selection): EditorState {
  if (selection.start === state.selection.start && selection.end === state.selection.end) {
    return state;
  }
  return { ...state, selection };
}

/** Asks the focused input to take the keyboard focus again, as after a toolbar action. */
export function refocus(state: EditorState): EditorState {
  return { ...state, focusRequest: state.focusRequest + 1 };
}
