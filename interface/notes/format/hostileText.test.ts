// @vitest-environment node
// Note text nobody writes on purpose: any code point (control characters, NUL, lone surrogates,
// every kind of line break) mixed with the marks the formats read. Reading never fails, and what
// is written reads back the same and writes the same text again.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { Block } from './block';
import { settleMarkEdges } from './markEdges';
import { parseNoteBlocks } from './parseNoteBlocks';
import { serializeNoteBlocks } from './serializeNoteBlocks';
import { serializeSpans } from './serializeSpans';
import { spansOf } from './spansOf';
import { shapes } from './testing/blockShape';

const mark = fc.constantFrom(
  '# ',
  '###### ',
  '#',
  '- ',
  '* ',
  '+ ',
  '1. ',
  '9) ',
  '> ',
  '```',
  '~~~',
  '    ',
  '\t',
  '[ ] ',
  '[x] ',
  '|',
  '---',
  '![a](b)',
  '[l](u)',
  '**',
  '*',
  '_',
  '~~',
  '`',
  '\\',
  '<http://h>',
  ' ',
  'a',
  '\n',
  '\n\n',
  '\r\n',
  '\r',
  '\u2028',
  '\u0000',
  '\u00a0',
  '\ufeff',
);
const anyCodePoint = fc.string({ unit: 'binary', minLength: 1, maxLength: 1 });
const hostileText = fc.string({
  unit: fc.oneof({ arbitrary: mark, weight: 4 }, { arbitrary: anyCodePoint, weight: 1 }),
  maxLength: 60,
});

// A code block line that would close a backtick fence: the one text the written form cannot hold.
const closesFence = (block: Block) =>
  block.type === 'code' && block.text.split('\n').some((line) => /^\s{0,3}`{3,}\s*$/.test(line));

describe('hostile note text', () => {
  it('reads as blocks that write a text reading back to the same blocks and the same text', () => {
    fc.assert(
      fc.property(hostileText, (source) => {
        const first = parseNoteBlocks(source);
        if (first.some(closesFence)) return;
        const written = serializeNoteBlocks(first);
        const second = parseNoteBlocks(written);
        expect(shapes(second)).toEqual(shapes(first));
        expect(serializeNoteBlocks(second)).toBe(written);
      }),
      { numRuns: 1000 },
    );
  });

  it('loses no letter on the first write', () => {
    // Letters are never syntax, except the x of a ticked task box, written in lower case.
    const letters = (text: string) =>
      [...text.replace(/\[[xX]\]/g, '')].filter((c) => /\p{L}/u.test(c)).sort();
    fc.assert(
      fc.property(hostileText, (source) => {
        expect(letters(serializeNoteBlocks(parseNoteBlocks(source)))).toEqual(letters(source));
      }),
      { numRuns: 1000 },
    );
  });

  it('reads as spans, or as none, and spans written and read again are the same spans once their edges are settled', () => {
    fc.assert(
      fc.property(hostileText, (source) => {
        const spans = spansOf(source);
        if (spans === null) return;
        const again = spansOf(serializeSpans(spans));
        // Writing moves white space and edge punctuation outside marks, so the server reads them.
        if (again !== null) expect(again).toEqual(settleMarkEdges(spans));
      }),
      { numRuns: 1000 },
    );
  });
});
