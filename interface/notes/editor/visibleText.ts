// The visible text of an editable area the page draws itself, and offsets into it both ways: text
// nodes in document order, each line-break element one line feed, and a single line break at the
// very end (which only gives an empty last line its height) not counted.

import type { Mark, Span } from '../format/span';
import { canonicalMarks, normalizeSpans } from '../format/span';
import type { Selection } from '../format/spanStyle';

/** The attribute that marks an element as one drawn run of styled text. */
export const RUN_ATTRIBUTE = 'data-run';

type Unit = Text | HTMLBRElement;

const isBreak = (node: Node): node is HTMLBRElement => node.nodeName === 'BR';

/** The text nodes and line breaks under `root`, in order, without the trailing line break. */
function units(root: Node): Unit[] {
  const found: Unit[] = [];
  const walk = (node: Node) => {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) {
        if ((child as Text).data !== '') found.push(child as Text);
      } else if (isBreak(child)) {
        found.push(child);
      } else {
        walk(child);
      }
    }
  };
  walk(root);
  if (found.length > 0 && isBreak(found[found.length - 1] as Node)) found.pop();
  return found;
}

const unitLength = (unit: Unit) => (isBreak(unit) ? 1 : (unit as Text).data.length);

export function readVisibleText(root: Node): string {
  return units(root)
    .map((unit) => (isBreak(unit) ? '\n' : (unit as Text).data))
    .join('');
}

/** The visible offset of a point in the DOM (a node and an offset in it, as selections give). */
export function offsetOfPoint(root: Node, node: Node, offset: number): number {
  if (!root.contains(node)) return 0;
  let count = 0;
  for (const unit of units(root)) {
    if (unit === node) return count + Math.min(offset, unitLength(unit));
    // A unit before the point counts whole; the first one at or after it ends the count.
    const position = pointBefore(unit, node, offset);
    if (!position) return count;
    count += unitLength(unit);
  }
  return count;
}

// Whether `unit` lies wholly before the point (node, offset).
function pointBefore(unit: Unit, node: Node, offset: number): boolean {
  if (node.nodeType === Node.TEXT_NODE) {
    return Boolean(unit.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING);
  }
  const child = node.childNodes[offset];
  if (!child) {
    // The point is at the end of `node`: everything inside it and before it comes first.
    return (
      node.contains(unit) ||
      Boolean(unit.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING)
    );
  }
  if (child === unit || child.contains(unit)) return false;
  return Boolean(unit.compareDocumentPosition(child) & Node.DOCUMENT_POSITION_FOLLOWING);
}

/**
 * The DOM point for a visible offset. A point between two runs goes to the end of the text before
 * it, so typing there continues that run, as the typing style of the spans does.
 */
export function pointOfOffset(root: Node, offset: number): { node: Node; offset: number } {
  const list = units(root);
  let count = 0;
  for (const unit of list) {
    const length = unitLength(unit);
    if (isBreak(unit)) {
      if (offset <= count) return beforeNode(unit);
    } else if (offset <= count + length) {
      return { node: unit, offset: offset - count };
    }
    count += length;
  }
  // At the very end: after the last text, or before the trailing line break when there is one.
  const last = list[list.length - 1];
  if (last && !isBreak(last)) return { node: last, offset: (last as Text).data.length };
  const trailing = last ? nextBreakAfter(root, last) : firstBreak(root);
  return trailing ? beforeNode(trailing) : { node: root, offset: root.childNodes.length };
}

function beforeNode(node: Node): { node: Node; offset: number } {
  const parent = node.parentNode as Node;
  return { node: parent, offset: Array.prototype.indexOf.call(parent.childNodes, node) };
}

function firstBreak(root: Node): HTMLBRElement | null {
  return (root as Element).querySelector?.('br') ?? null;
}

function nextBreakAfter(root: Node, unit: Unit): HTMLBRElement | null {
  const breaks = [...((root as Element).querySelectorAll?.('br') ?? [])];
  return (
    breaks.find((br) => unit.compareDocumentPosition(br) & Node.DOCUMENT_POSITION_FOLLOWING) ?? null
  );
}

/** The selection inside `root` as visible offsets, or null when the selection is elsewhere. */
export function readSelection(root: Node): Selection | null {
  const selection = root.ownerDocument?.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  if (!root.contains(range.startContainer) || !root.contains(range.endContainer)) return null;
  const start = offsetOfPoint(root, range.startContainer, range.startOffset);
  const end = offsetOfPoint(root, range.endContainer, range.endOffset);
  return { start: Math.min(start, end), end: Math.max(start, end) };
}

/** Puts the selection at visible offsets inside `root`. */
export function applySelection(root: Node, selection: Selection): void {
  const domSelection = root.ownerDocument?.getSelection();
  if (!domSelection) return;
  const length = readVisibleText(root).length;
  const start = pointOfOffset(root, Math.min(selection.start, length));
  const end = pointOfOffset(root, Math.min(selection.end, length));
  domSelection.setBaseAndExtent(start.node, start.offset, end.node, end.offset);
}

/**
 * The spans the area shows now, read from the runs it was drawn with; null when it holds
 * anything else (an element the browser made itself), which only a redraw can set right.
 */
export function readRuns(root: Node): readonly Span[] | null {
  const spans: Span[] = [];
  for (const unit of units(root)) {
    const run = unit.parentNode === root ? null : (unit.parentNode as Element);
    if (run && (run.parentNode !== root || !run.hasAttribute(RUN_ATTRIBUTE))) return null;
    const marks = (run?.getAttribute('data-marks') ?? '').split(' ').filter(Boolean) as Mark[];
    const href = run?.getAttribute('data-href') ?? null;
    spans.push({
      text: isBreak(unit) ? '\n' : (unit as Text).data,
      marks: canonicalMarks(marks),
      href,
    });
  }
  for (let child = root.firstChild; child; child = child.nextSibling) {
    const allowed =
      child.nodeType === Node.TEXT_NODE ||
      isBreak(child) ||
      (child instanceof Element && child.hasAttribute(RUN_ATTRIBUTE));
    if (!allowed) return null;
  }
  return normalizeSpans(spans);
}
