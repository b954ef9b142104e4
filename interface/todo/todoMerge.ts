// Merging a to-do text changed on this device with the server's copy changed elsewhere, line
// by line, since tasks are lines. The three-way merge itself is node-diff3's; what is ours is
// how a clash is settled: nothing typed on either side may be dropped, so where both sides
// changed the same lines both versions stay, this device's first.

import { diff3Merge, diffComm, diffIndices } from 'node-diff3';

/** The server copy that a local text was built on. */
export interface MergeBase {
  /** The copy's text, as the server returned it. */
  readonly text: string;
  /**
   * When the copy came from this device's own write: the text sent, which the server stored in
   * its own form as `text`. The local text grew from this one, not from `text`.
   */
  readonly sent?: string;
}

type Side = 'local' | 'server';

/** One change of one side: base lines [start, end) replaced by `lines`. */
interface Hunk {
  readonly side: Side;
  readonly start: number;
  readonly end: number;
  readonly lines: readonly string[];
}

/** How a clash is settled: keep both versions, or this device's alone. */
type Settle = 'both' | 'local';

/** Adds lines at the end of `out`; long lists are never spread into one call's arguments. */
function append(out: string[], ...parts: (readonly string[])[]): void {
  for (const part of parts) for (const line of part) out.push(line);
}

function hunksOf(side: Side, base: string[], changed: string[]): Hunk[] {
  return diffIndices(base, changed).map(({ buffer1: [start, length], buffer2Content }) => ({
    side,
    start,
    end: start + length,
    lines: buffer2Content,
  }));
}

// Two changes clash when they touch a common base line, or insert at the same place, or one
// inserts inside the lines the other replaced. Changes that only meet at an edge (a task added
// right after a heading renamed elsewhere) do not clash: both apply.
function clash(a: Hunk, b: Hunk): boolean {
  if (a.side === b.side) return false;
  const aInserts = a.start === a.end;
  const bInserts = b.start === b.end;
  if (aInserts && bInserts) return a.start === b.start;
  if (aInserts) return b.start < a.start && a.start < b.end;
  if (bInserts) return a.start < b.start && b.start < a.end;
  return a.start < b.end && b.start < a.end;
}

/** Groups the hunks into clusters of changes that clash with each other, in base order. */
function clusters(hunks: Hunk[]): Hunk[][] {
  let groups: Hunk[][] = [];
  for (const hunk of hunks) {
    const touched = (group: Hunk[]) => group.some((other) => clash(hunk, other));
    groups = [
      ...groups.filter((group) => !touched(group)),
      [...groups.filter(touched).flat(), hunk],
    ];
  }
  const start = (group: Hunk[]) => Math.min(...group.map((hunk) => hunk.start));
  const end = (group: Hunk[]) => Math.max(...group.map((hunk) => hunk.end));
  return groups.sort((a, b) => start(a) - start(b) || end(a) - end(b));
}

/** The lines of `base` from `start` to `end` with the given hunks of one side applied. */
function applied(base: string[], start: number, end: number, hunks: Hunk[]): string[] {
  const out: string[] = [];
  let at = start;
  for (const hunk of [...hunks].sort((a, b) => a.start - b.start)) {
    append(out, base.slice(at, hunk.start), hunk.lines);
    at = hunk.end;
  }
  append(out, base.slice(at, end));
  return out;
}

/** `lines` without one occurrence of each line of `taken`, in order. */
function without(lines: string[], taken: readonly string[]): string[] {
  const left = new Map<string, number>();
  for (const line of taken) left.set(line, (left.get(line) ?? 0) + 1);
  return lines.filter((line) => {
    const count = left.get(line) ?? 0;
    if (count > 0) left.set(line, count - 1);
    return count === 0;
  });
}

/**
 * Settles one conflict region of diff3: changes that do not clash both apply; where they clash,
 * this device's version comes first, followed by the lines the server added there that this
 * device does not have already (so two identical additions stay one).
 */
function settleRegion(base: string[], local: string[], server: string[], how: Settle): string[] {
  const hunks = [...hunksOf('local', base, local), ...hunksOf('server', base, server)].sort(
    // An insertion goes before a change that starts at the same line.
    (a, b) => a.start - b.start || a.end - b.end,
  );
  const out: string[] = [];
  let at = 0;
  for (const group of clusters(hunks)) {
    const start = Math.min(...group.map((hunk) => hunk.start));
    const end = Math.max(...group.map((hunk) => hunk.end));
    append(out, base.slice(at, start));
    at = end;
    const versionOf = (side: Side) =>
      applied(
        base,
        start,
        end,
        group.filter((hunk) => hunk.side === side),
      );
    const mine = versionOf('local');
    const theirs = versionOf('server');
    const sides = new Set(group.map((hunk) => hunk.side));
    if (!sides.has('local')) append(out, theirs);
    else if (!sides.has('server') || how === 'local') append(out, mine);
    else {
      const shared = base.slice(start, end);
      append(out, mine, without(without(theirs, shared), without(mine, shared)));
    }
  }
  append(out, base.slice(at));
  return out;
}

function sameLines(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((line, index) => line === b[index]);
}

/** Merges one stretch of the three texts with the library, settling its conflicts. */
function mergeStretch(base: string[], local: string[], server: string[], how: Settle): string[] {
  // What one side left as it was is the other side's (most stretches between anchors are empty).
  if (sameLines(local, base)) return server;
  if (sameLines(server, base)) return local;
  const out: string[] = [];
  for (const region of diff3Merge(local, base, server)) {
    if (region.ok) append(out, region.ok);
    else if (region.conflict) {
      const { o, a, b } = region.conflict;
      append(out, settleRegion(o, a, b, how));
    }
  }
  return out;
}

type Anchor = readonly [base: number, local: number, server: number];

/** Each line that occurs exactly once in `lines`, with its index, in order. */
function singleLines(lines: string[]): Map<string, number> {
  const at = new Map<string, number>();
  const repeated = new Set<string>();
  lines.forEach((line, index) => {
    if (at.has(line)) repeated.add(line);
    else at.set(line, index);
  });
  for (const line of repeated) at.delete(line);
  return at;
}

/** The longest run of `anchors`, kept in order, whose member `side` increases (patience sorting). */
function increasing(anchors: Anchor[], side: 1 | 2): Anchor[] {
  const tails: number[] = [];
  const before: number[] = [];
  anchors.forEach((anchor, index) => {
    let low = 0;
    let high = tails.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (anchors[tails[middle]!]![side] < anchor[side]) low = middle + 1;
      else high = middle;
    }
    before[index] = low > 0 ? tails[low - 1]! : -1;
    tails[low] = index;
  });
  const run: Anchor[] = [];
  for (let index = tails.at(-1) ?? -1; index >= 0; index = before[index]!) {
    run.push(anchors[index]!);
  }
  return run.reverse();
}

/**
 * Lines that occur exactly once in each of the three texts, in the same order in all three:
 * lines that neither side touched. The merge cuts the texts at them and hands the library the
 * stretches in between, whose diff costs the square of their length; task lines are mostly
 * unique, so the stretches are short even in a list of thousands of tasks.
 */
function anchorsOf(base: string[], local: string[], server: string[]): Anchor[] {
  const inLocal = singleLines(local);
  const inServer = singleLines(server);
  const shared: Anchor[] = [];
  for (const [line, index] of singleLines(base)) {
    const localIndex = inLocal.get(line);
    const serverIndex = inServer.get(line);
    if (localIndex !== undefined && serverIndex !== undefined) {
      shared.push([index, localIndex, serverIndex]);
    }
  }
  return increasing(increasing(shared, 1), 2);
}

/** The stretches before, between and after the anchors; `to` is the anchor that ends each. */
function* stretches(anchors: Anchor[], end: Anchor) {
  let from: Anchor = [0, 0, 0];
  for (const to of [...anchors, end]) {
    yield { from, to, last: to === end };
    from = [to[0] + 1, to[1] + 1, to[2] + 1];
  }
}

function mergeLines(base: string[], local: string[], server: string[], how: Settle): string[] {
  const out: string[] = [];
  const anchors = anchorsOf(base, local, server);
  for (const { from, to, last } of stretches(anchors, [base.length, local.length, server.length])) {
    const stretch = (lines: string[], side: 0 | 1 | 2) => lines.slice(from[side], to[side]);
    append(out, mergeStretch(stretch(base, 0), stretch(local, 1), stretch(server, 2), how));
    if (!last) out.push(base[to[0]]!);
  }
  return out;
}

/**
 * A text as its lines and whether it ends with a line feed. The final line feed is kept apart:
 * Outline drops it, and as an empty last line it would pair with any blank line of the other
 * text and pull the lines around it out of place.
 */
interface Lines {
  readonly lines: string[];
  readonly finalBreak: boolean;
}

function linesOf(text: string): Lines {
  // An empty text has no lines, rather than one empty line that a merge would carry along.
  if (text === '') return { lines: [], finalBreak: false };
  const finalBreak = text.endsWith('\n');
  return { lines: (finalBreak ? text.slice(0, -1) : text).split('\n'), finalBreak };
}

/** Merges two texts with a common base; a changed final line feed on one side is taken. */
function merged(base: Lines, local: Lines, server: Lines, how: Settle): Lines {
  return {
    lines: mergeLines(base.lines, local.lines, server.lines, how),
    finalBreak: local.finalBreak !== base.finalBreak ? local.finalBreak : server.finalBreak,
  };
}

const textOf = ({ lines, finalBreak }: Lines): string =>
  lines.join('\n') + (finalBreak ? '\n' : '');

/** The lines two texts have in common, in order: the base of two texts whose base is unknown. */
function commonLines(a: Lines, b: Lines): Lines {
  const lines: string[] = [];
  // Cut at the lines found once in each, as the merge does, with `a` standing in for the base.
  const anchors = anchorsOf(a.lines, a.lines, b.lines);
  const end: Anchor = [a.lines.length, a.lines.length, b.lines.length];
  for (const { from, to, last } of stretches(anchors, end)) {
    const parts = diffComm(a.lines.slice(from[0], to[0]), b.lines.slice(from[2], to[2]));
    for (const part of parts) append(lines, part.common ?? []);
    if (!last) lines.push(a.lines[to[0]]!);
  }
  return { lines, finalBreak: a.finalBreak && b.finalBreak };
}

/**
 * Merges `local`, built on `base`, into the server's current text `server`. What changed on
 * one side only is taken; where both changed the same lines both versions stay, the local one
 * first. When the base is the server's rewriting of text this device sent, the local changes
 * are first carried over onto that rewriting, so the rewriting itself counts as no change.
 * Without a base (`null`), the lines the two texts share serve as one: nothing either side has
 * is dropped, at the price of a line changed on one side appearing in both versions.
 */
export function mergeTodoText(base: MergeBase | null, local: string, server: string): string {
  const theirs = linesOf(server);
  if (base === null) {
    const mine = linesOf(local);
    return textOf(merged(commonLines(mine, theirs), mine, theirs, 'both'));
  }
  const origin = linesOf(base.text);
  const mine =
    base.sent === undefined || base.sent === base.text
      ? linesOf(local)
      : merged(linesOf(base.sent), linesOf(local), origin, 'local');
  return textOf(merged(origin, mine, theirs, 'both'));
}
