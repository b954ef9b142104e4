// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { parseNoteBlocks } from './parseNoteBlocks';
import { serializeNoteBlocks } from './serializeNoteBlocks';
import { shapes } from './testing/blockShape';
import { noteMarkdown } from './testing/noteMarkdown';

describe('a note body read and written', () => {
  it('reads back to the same blocks, and a second write gives the same text', () => {
    fc.assert(
      fc.property(noteMarkdown, (source) => {
        const first = parseNoteBlocks(source);
        const written = serializeNoteBlocks(first);
        const second = parseNoteBlocks(written);
        expect(shapes(second)).toEqual(shapes(first));
        expect(serializeNoteBlocks(second)).toBe(written);
      }),
      { numRuns: 2000 },
    );
  });

  it('has no leading or trailing line feed and no run of blank lines', () => {
    fc.assert(
      fc.property(noteMarkdown, (source) => {
        const written = serializeNoteBlocks(parseNoteBlocks(source));
        expect(written.startsWith('\n') || written.endsWith('\n')).toBe(false);
        // Only code blocks may hold blank lines of their own.
        if (!parseNoteBlocks(source).some((block) => block.type === 'code')) {
          expect(written).not.toMatch(/\n\s*\n\s*\n/);
        }
      }),
      { numRuns: 500 },
    );
  });
});
