// What a change of the focused input's text does to the note: the whole new text of the input
// (the visible text of a rich input) turned into block edits, with the splitting, the typing
// shortcuts and the inline marks; and Backspace at the start of a block.

import type { Block, CodeBlock } from '../format/block';
import { paragraphBlock, withText } from '../format/block';
import { replaceBlock } from '../format/editResult';
import { applyInlineRule } from '../format/inlineRule';
import { applyInputRule, type InputRuleResult } from '../format/inputRule';
import { mergeBackward } from '../format/mergeBackward';
import { serializeSpans } from '../format/serializeSpans';
import type { Span } from '../format/span';
import { sliceSpans, textOf } from '../format/span';
import { diffEdit, replaceRange } from '../format/spanEdits';
import type { Selection } from '../format/spanStyle';
import { insertedNewline, splitBlock } from '../format/splitBlock';
import {
  applyResult,
  blockSpans,
  commit,
  focusedBlock,
  indexOfBlock,
  inputLength,
  type EditorState,
} from './editorState';

/**
 * The focused input now reads `text`, with `selection` (after the change) in it. Returns the
 * state with the change applied; the same state when there is no focused block.
 */
export function changeText(state: EditorState, text: string, selection: Selection): EditorState {
  const index = indexOfBlock(state, state.focusedId);
  const block = state.blocks[index];
  if (!block) return state;
  const typed = { ...state, selection };
  if (block.type === 'raw' && text === '') return replaceWithParagraph(typed, index);
  if (block.type === 'code' || block.type === 'raw')
    return changeRawText(typed, index, block, text);
  const spans = blockSpans(block);
  if (spans) return changeRichText(typed, index, block, spans, text);
  return changePlainText(typed, index, block, text, selection);
}

function replaceWithParagraph(state: EditorState, index: number): EditorState {
  const paragraph = paragraphBlock();
  const blocks = [...state.blocks.slice(0, index), paragraph, ...state.blocks.slice(index + 1)];
  return commit(state, blocks, { id: paragraph.id, offset: 0 });
}

// Code and raw blocks keep what is typed as it is; two line feeds at the end of a code block
// leave it for a new paragraph under it.
function changeRawText(
  state: EditorState,
  index: number,
  block: CodeBlock | Block,
  text: string,
): EditorState {
  if (block.type === 'code' && text.endsWith('\n\n')) {
    const paragraph = paragraphBlock();
    const blocks = [
      ...state.blocks.slice(0, index),
      withText(block, text.slice(0, -2)),
      paragraph,
      ...state.blocks.slice(index + 1),
    ];
    return commit(state, blocks, { id: paragraph.id, offset: 0 });
  }
  return commit(state, replaceBlock(state.blocks, index, withText(block, text)));
}

function changePlainText(
  state: EditorState,
  index: number,
  block: Block,
  text: string,
  selection: Selection,
): EditorState {
  const feed = insertedNewline(block.text, text);
  if (feed !== null) {
    return applyResult(
      state,
      splitBlock(state.blocks, index, text.slice(0, feed), text.slice(feed + 1)),
    );
  }
  const rule = applyInputRule(block, text);
  if (rule)
    return applyRule(state, index, rule, rule.block, Math.max(0, selection.start - rule.consumed));
  return commit(state, replaceBlock(state.blocks, index, withText(block, text)));
}

function changeRichText(
  state: EditorState,
  index: number,
  block: Block,
  spans: readonly Span[],
  text: string,
): EditorState {
  const change = diffEdit(textOf(spans), text);
  const style = state.typingStyle ?? undefined;
  const changed = replaceRange(spans, change.start, change.removedEnd, change.inserted, style);
  const typed = { ...state, typingStyle: null };
  const changeEnd = change.start + change.inserted.length;
  const length = textOf(changed).length;

  const feed = change.inserted.indexOf('\n');
  if (feed >= 0) {
    const at = change.start + feed;
    const before = serializeSpans(sliceSpans(changed, 0, at));
    const after = serializeSpans(sliceSpans(changed, at + 1, length));
    return applyResult(typed, splitBlock(typed.blocks, index, before, after));
  }

  const rule = applyInputRule(block, text);
  if (rule) {
    const rest = serializeSpans(sliceSpans(changed, rule.consumed, length));
    return applyRule(
      typed,
      index,
      rule,
      withText(rule.block, rest),
      Math.max(0, changeEnd - rule.consumed),
    );
  }

  if (change.inserted.length === 1) {
    const marked = applyInlineRule(changed, changeEnd);
    if (marked) {
      const blocks = replaceBlock(
        typed.blocks,
        index,
        withText(block, serializeSpans(marked.spans)),
      );
      return commit(typed, blocks, { id: block.id, offset: marked.caret });
    }
  }
  return commit(typed, replaceBlock(typed.blocks, index, withText(block, serializeSpans(changed))));
}

// A typing shortcut: a rule ends the block and a new paragraph under it takes the caret; any
// other shortcut changes the block's kind, with the caret where it was, less what it consumed.
function applyRule(
  state: EditorState,
  index: number,
  rule: InputRuleResult,
  block: Block,
  caret: number,
): EditorState {
  if (block.type === 'rule') {
    const paragraph = paragraphBlock();
    const blocks = [
      ...state.blocks.slice(0, index),
      block,
      paragraph,
      ...state.blocks.slice(index + 1),
    ];
    return commit(state, blocks, { id: paragraph.id, offset: 0 });
  }
  const blocks = replaceBlock(state.blocks, index, block);
  return commit(state, blocks, { id: rule.block.id, offset: Math.min(caret, inputLength(block)) });
}

/**
 * Backspace with the caret at the start of the focused block: merges into the block before, steps
 * out of a list or quote, and so on. Null when it has nothing to do, so the input handles the key.
 */
export function backspaceAtStart(state: EditorState): EditorState | null {
  const block = focusedBlock(state);
  const { start, end } = state.selection;
  if (!block || start !== 0 || end !== 0) return null;
  const index = indexOfBlock(state, block.id);
  const result = mergeBackward(state.blocks, index);
  if (!result) return null;
  if (result.caret.id === block.id) return applyResult(state, result);
  // The caret lands in the block before, where its own text ended: counted in visible
  // characters when the joined block is edited with marks, in Markdown otherwise.
  const previous = state.blocks[index - 1] as Block;
  const at = index - 1;
  const joined = result.blocks[at] as Block;
  const spans = blockSpans(joined);
  if (!spans)
    return commit(state, result.blocks, { id: previous.id, offset: previous.text.length });
  // Written again from its marks: two halves joined as written ("**a****b**") are one run to
  // the editor but literal asterisks to a CommonMark reader such as Outline's.
  const blocks = replaceBlock(result.blocks, at, withText(joined, serializeSpans(spans)));
  return commit(state, blocks, { id: previous.id, offset: inputLength(previous) });
}
