// Undo and redo for the note body, as a text field's own: a run of typing in one place is one
// step, anything else (a split, a toolbar action, a paste, a typing shortcut) is a step of its
// own. The history holds whole block lists with the caret, which share their unchanged blocks.

import type { Block } from '../format/block';
import type { Selection } from '../format/spanStyle';

/** The body and the caret as they were before a step. */
export interface Snapshot {
  readonly blocks: readonly Block[];
  readonly focusedId: string | null;
  readonly selection: Selection;
}

/** What kind of step changed the body: typed characters join the run before them. */
export type StepKind = 'typing' | 'other';

export interface History {
  readonly past: readonly Snapshot[];
  readonly future: readonly Snapshot[];
  /** The caret after the last recorded typing, to tell a continued run from a new one. */
  readonly typingAt: { readonly id: string; readonly offset: number } | null;
}

/** Steps kept; older ones are dropped. */
export const HISTORY_LIMIT = 200;

export const EMPTY_HISTORY: History = { past: [], future: [], typingAt: null };

/**
 * Records a step that changed the body: `before` is the snapshot before it and `after` the caret
 * it left. Typing that goes on where the last typing left the caret joins that step.
 */
export function record(
  history: History,
  before: Snapshot,
  kind: StepKind,
  after: { id: string | null; selection: Selection },
): History {
  const typingAt =
    kind === 'typing' && after.id !== null && after.selection.start === after.selection.end
      ? { id: after.id, offset: after.selection.start }
      : null;
  const continued =
    kind === 'typing' &&
    history.typingAt !== null &&
    history.typingAt.id === before.focusedId &&
    history.typingAt.offset === before.selection.start &&
    before.selection.start === before.selection.end;
  if (continued) return { ...history, future: [], typingAt };
  const past = [...history.past, before].slice(-HISTORY_LIMIT);
  return { past, future: [], typingAt };
}

/** Steps back: the snapshot to show and the history with `current` ready for redo. */
export function undo(
  history: History,
  current: Snapshot,
): { history: History; snapshot: Snapshot } | null {
  const snapshot = history.past[history.past.length - 1];
  if (!snapshot) return null;
  return {
    snapshot,
    history: {
      past: history.past.slice(0, -1),
      future: [...history.future, current],
      typingAt: null,
    },
  };
}

/** Steps forward again after an undo. */
export function redo(
  history: History,
  current: Snapshot,
): { history: History; snapshot: Snapshot } | null {
  const snapshot = history.future[history.future.length - 1];
  if (!snapshot) return null;
  return {
    snapshot,
    history: {
      past: [...history.past, current],
      future: history.future.slice(0, -1),
      typingAt: null,
    },
  };
}
