// The editor's state between renderings: the steps of textChange and toolbarActions applied one
// after another, the body written back to Markdown and reported when it changed, and the undo
// history. Events can follow each other faster than React renders, so each step starts from the
// state the previous one left, not from the last rendering.

import type { BlockKind } from '../format/blockKind';
import { serializeNoteBlocks } from '../format/serializeNoteBlocks';
import type { Mark } from '../format/span';
import type { Selection } from '../format/spanStyle';
import {
  EMPTY_HISTORY,
  record,
  redo,
  undo,
  type History,
  type Snapshot,
  type StepKind,
} from './editHistory';
import { focusBlock, readBody, refocus, selectionChanged, type EditorState } from './editorState';
import { backspaceAtStart, changeText } from './textChange';
import {
  indentAction,
  insertAttachment,
  kindAction,
  linkAction,
  markAction,
  submitLink,
  tailPress,
  titleReturn,
  toggleTask,
  type LinkRequest,
} from './toolbarActions';

export class NoteEditorModel {
  private current: EditorState;
  private history: History = EMPTY_HISTORY;
  private readonly listeners = new Set<() => void>();
  /** The body as last read or reported, to report only real changes. */
  private value: string;
  private onChange: (markdown: string) => void = () => {};

  constructor(markdown: string) {
    this.current = readBody(markdown);
    this.value = markdown;
  }

  readonly getState = (): EditorState => this.current;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Where changed bodies go; `value` is the body the owner shows now. */
  connect(value: string, onChange: (markdown: string) => void): void {
    this.value = value;
    this.onChange = onChange;
  }

  readonly changeText = (text: string, selection: Selection): void => {
    const before = this.current;
    const after = changeText(before, text, selection);
    const typing =
      after.forcedSelection === before.forcedSelection &&
      after.blocks.length === before.blocks.length;
    this.apply(after, typing ? 'typing' : 'other');
  };

  readonly changeSelection = (selection: Selection): void => {
    this.apply(selectionChanged(this.current, selection));
  };

  /** Backspace at the start of the focused input; true when it did something. */
  readonly backspace = (): boolean => {
    const next = backspaceAtStart(this.current);
    if (!next) return false;
    this.apply(next, 'other');
    return true;
  };

  readonly focus = (id: string, selection?: Selection): void => {
    this.apply(focusBlock(this.current, id, selection));
  };

  readonly mark = (mark: Mark): void => this.apply(markAction(this.current, mark), 'other');
  readonly kind = (kind: BlockKind): void => this.apply(kindAction(this.current, kind), 'other');
  readonly indent = (delta: 1 | -1): void => this.apply(indentAction(this.current, delta), 'other');
  readonly toggleTask = (id: string): void => this.apply(toggleTask(this.current, id), 'other');
  readonly tail = (): void => this.apply(tailPress(this.current), 'other');
  readonly titleReturn = (): void => this.apply(titleReturn(this.current), 'other');
  readonly insertAttachment = (markdown: string): void =>
    this.apply(insertAttachment(this.current, markdown), 'other');

  /** The link button; a rich block answers with what the link dialog needs. */
  readonly link = (): LinkRequest | null => {
    const { state, request } = linkAction(this.current);
    this.apply(state, 'other');
    return request;
  };

  readonly submitLink = (request: LinkRequest, address: string | null): void => {
    this.apply(submitLink(this.current, request, address), 'other');
  };

  /** The focused input takes the keyboard focus again, its selection restored. */
  readonly restoreFocus = (): void => {
    const { selection } = this.current;
    this.apply(refocus({ ...this.current, forcedSelection: { ...selection } }));
  };

  readonly undo = (): boolean => this.travel(undo);
  readonly redo = (): boolean => this.travel(redo);

  private travel(move: typeof undo): boolean {
    const moved = move(this.history, this.snapshot());
    if (!moved) return false;
    this.history = moved.history;
    const { blocks, focusedId, selection } = moved.snapshot;
    const restored: EditorState = {
      ...this.current,
      blocks,
      focusedId,
      selection,
      forcedSelection: { ...selection },
      typingStyle: null,
      focusRequest: this.current.focusRequest + 1,
    };
    this.apply(restored);
    return true;
  }

  private snapshot(): Snapshot {
    const { blocks, focusedId, selection } = this.current;
    return { blocks, focusedId, selection };
  }

  /** Takes the next state; a step of `kind` that changed the body is recorded and reported. */
  private apply(next: EditorState, kind?: StepKind): void {
    const before = this.current;
    if (next === before) return;
    if (kind && next.blocks !== before.blocks) {
      this.history = record(
        this.history,
        { blocks: before.blocks, focusedId: before.focusedId, selection: before.selection },
        kind,
        { id: next.focusedId, selection: next.selection },
      );
    }
    this.current = next;
    if (next.blocks !== before.blocks) this.report();
    for (const listener of [...this.listeners]) listener();
  }

  private report(): void {
    const markdown = serializeNoteBlocks(this.current.blocks);
    if (markdown === this.value) return;
    this.value = markdown;
    this.onChange(markdown);
  }
}
