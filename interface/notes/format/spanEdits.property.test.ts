// @vitest-environment node
// The editing operations on a block's spans and on raw Markdown, over random spans and
// selections: none of them changes a character it was not asked to, and each one undone by
// itself gives back what it was given.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { toggleWrap } from './rawMarkdownEdits';
import { MARK_ORDER, normalizeSpans, sliceSpans, textOf, type Span } from './span';
import { diffEdit, replaceRange, setLink, toggleMark } from './spanEdits';
import type { Selection } from './spanStyle';
import { span } from './testing/spanShape';

const text = fc
  .array(fc.constantFrom('a', 'Z', ' ', '\n', '*', '_', '`', '\\', '[', ']', '(', 'é', '😀'), {
    minLength: 1,
    maxLength: 6,
  })
  .map((chars) => chars.join(''));
const href = fc.constantFrom(null, null, '/doc', 'https://a.b', 'x(1)', '');
const spanList = fc
  .array(
    fc.record({
      text,
      marks: fc.uniqueArray(fc.constantFrom(...MARK_ORDER), { maxLength: 3 }),
      href,
    }),
    { maxLength: 5 },
  )
  .map((list) => normalizeSpans(list.map((s) => span(s.text, s.marks, s.href))));

/** Spans with a selection inside their text (start not after end). */
const spansAndSelection = spanList.chain((spans) => {
  const length = textOf(spans).length;
  return fc
    .tuple(fc.nat({ max: length }), fc.nat({ max: length }))
    .map(([a, b]): [readonly Span[], Selection] => [
      spans,
      { start: Math.min(a, b), end: Math.max(a, b) },
    ]);
});

/** The selection without the white space at its two ends, as the mark and link edits take it. */
function narrowed(text: string, { start, end }: Selection): Selection {
  while (start < end && /\s/.test(text[start]!)) start += 1;
  while (end > start && /\s/.test(text[end - 1]!)) end -= 1;
  return { start, end };
}

describe('span edits', () => {
  it('toggle a mark on the selection without its outer white space and without touching the text', () => {
    fc.assert(
      fc.property(spansAndSelection, fc.constantFrom(...MARK_ORDER), ([spans, selection], mark) => {
        const once = toggleMark(spans, selection, mark);
        expect(textOf(once)).toBe(textOf(spans));
        expect(normalizeSpans(once)).toEqual(once);
        const marked = (list: readonly Span[], range: Selection) =>
          sliceSpans(list, range.start, range.end).map((piece) => piece.marks.includes(mark));
        const inner = narrowed(textOf(spans), selection);
        if (inner.start === inner.end) {
          expect(once).toEqual(spans);
          return;
        }
        // Had by every character before: had by none after; otherwise had by all after.
        const hadEverywhere = marked(spans, inner).every(Boolean);
        expect(marked(once, inner).every((has) => has === !hadEverywhere)).toBe(true);
        // Outside the narrowed selection nothing changed.
        expect(sliceSpans(once, 0, inner.start)).toEqual(sliceSpans(spans, 0, inner.start));
        const end = textOf(spans).length;
        expect(sliceSpans(once, inner.end, end)).toEqual(sliceSpans(spans, inner.end, end));
        // A second toggle gives back the spans when the first one added the mark everywhere.
        if (marked(spans, inner).every((has) => !has)) {
          expect(toggleMark(once, selection, mark)).toEqual(spans);
        }
      }),
      { numRuns: 500 },
    );
  });

  it('link and unlink a selection as if it had never been linked', () => {
    fc.assert(
      fc.property(spansAndSelection, href, ([spans, selection], target) => {
        const linked = setLink(spans, selection, target ?? 'https://t.test');
        expect(textOf(linked)).toBe(textOf(spans));
        expect(setLink(linked, selection, null)).toEqual(setLink(spans, selection, null));
      }),
      { numRuns: 500 },
    );
  });

  it('replace the changed range of a typed text and leave the rest of the spans as they were', () => {
    fc.assert(
      fc.property(spanList, text, (spans, typed) => {
        const before = textOf(spans);
        const change = diffEdit(before, typed);
        const after = replaceRange(spans, change.start, change.removedEnd, change.inserted);
        expect(textOf(after)).toBe(typed);
        const suffix = before.length - change.removedEnd;
        expect(textOf(after).slice(0, change.start)).toBe(before.slice(0, change.start));
        expect(textOf(after).slice(typed.length - suffix)).toBe(before.slice(change.removedEnd));
      }),
      { numRuns: 500 },
    );
  });
});

describe('raw Markdown edits', () => {
  it('wrap a selection in a delimiter and unwrap it back to the same text and selection', () => {
    const source = fc.string({
      unit: fc.constantFrom('a', ' ', '*', '~', '`', '_', '\n'),
      maxLength: 12,
    });
    const edit = source.chain((markdown) =>
      fc
        .tuple(fc.nat({ max: markdown.length }), fc.nat({ max: markdown.length }))
        .map(([a, b]) => ({ markdown, selection: { start: Math.min(a, b), end: Math.max(a, b) } })),
    );
    fc.assert(
      fc.property(
        edit,
        fc.constantFrom('**', '*', '~~', '`', '_'),
        ({ markdown, selection }, delimiter) => {
          const first = toggleWrap(markdown, selection, delimiter);
          if (first.text.length < markdown.length) return; // it unwrapped what was there
          expect(first.text.slice(first.selection.start, first.selection.end)).toBe(
            markdown.slice(selection.start, selection.end),
          );
          expect(toggleWrap(first.text, first.selection, delimiter)).toEqual({
            text: markdown,
            selection,
          });
        },
      ),
      { numRuns: 500 },
    );
  });
});
