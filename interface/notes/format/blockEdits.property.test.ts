// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { Block } from './block';
import type { BlockKind } from './blockKind';
import { setBlockKind } from './blockKind';
import { indentBlock } from './indentBlock';
import { applyInputRule } from './inputRule';
import { mergeBackward } from './mergeBackward';
import { parseNoteBlocks } from './parseNoteBlocks';
import { splitBlock } from './splitBlock';
import { noteMarkdown } from './testing/noteMarkdown';
import { toggleChecked } from './toggleChecked';

// Random editing sessions over random notes: every step keeps the text of the note, keeps the
// ids of the blocks it transforms and gives new blocks ids that were never used. Splits are
// typed line feeds, in the last line of a block; a pasted rest with line feeds of its own is
// read as Markdown, which the round trip of the reader covers.

type Step =
  | { op: 'split'; at: number; cut: number }
  | { op: 'merge'; at: number }
  | { op: 'indent'; at: number; delta: 1 | -1 }
  | { op: 'kind'; at: number; kind: BlockKind }
  | { op: 'check'; at: number };

const kind = fc.constantFrom<BlockKind>(
  { type: 'heading', level: 1 },
  { type: 'heading', level: 2 },
  { type: 'list', ordered: false, checked: null },
  { type: 'list', ordered: true, checked: null },
  { type: 'list', ordered: false, checked: false },
  { type: 'quote' },
  { type: 'code' },
  { type: 'paragraph' },
);
const at = fc.nat({ max: 40 });
const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ op: fc.constant('split' as const), at, cut: fc.nat({ max: 40 }) }),
  fc.record({ op: fc.constant('merge' as const), at }),
  fc.record({ op: fc.constant('indent' as const), at, delta: fc.constantFrom<1 | -1>(1, -1) }),
  fc.record({ op: fc.constant('kind' as const), at, kind }),
  fc.record({ op: fc.constant('check' as const), at }),
);

const textOfNote = (blocks: readonly Block[]) => blocks.map((block) => block.text).join('');

function apply(blocks: readonly Block[], s: Step): readonly Block[] {
  const index = s.at % blocks.length;
  const block = blocks[index] as Block;
  switch (s.op) {
    case 'split': {
      const lastLine = block.text.lastIndexOf('\n') + 1;
      const cut = lastLine + (s.cut % (block.text.length - lastLine + 1));
      return splitBlock(blocks, index, block.text.slice(0, cut), block.text.slice(cut)).blocks;
    }
    case 'merge':
      return mergeBackward(blocks, index)?.blocks ?? blocks;
    case 'indent':
      return indentBlock(blocks, index, s.delta)?.blocks ?? blocks;
    case 'kind':
      return setBlockKind(blocks, index, s.kind).blocks;
    case 'check':
      return toggleChecked(blocks, index);
  }
}

describe('block editing operations', () => {
  it('never lose text and keep ids unique and stable', () => {
    fc.assert(
      fc.property(noteMarkdown, fc.array(step, { maxLength: 25 }), (source, steps) => {
        let blocks: readonly Block[] = parseNoteBlocks(source);
        if (blocks.length === 0) return;
        const seen = new Set(blocks.map((block) => block.id));
        for (const s of steps) {
          const before = blocks;
          blocks = apply(blocks, s);
          expect(textOfNote(blocks)).toBe(textOfNote(before));
          const ids = blocks.map((block) => block.id);
          expect(new Set(ids).size).toBe(ids.length);
          const previous = new Set(before.map((block) => block.id));
          for (const id of ids) {
            // An id is either one the list had, or new and never seen before.
            if (!previous.has(id)) expect(seen.has(id)).toBe(false);
            seen.add(id);
          }
          if (blocks.length === 0) return;
        }
      }),
      { numRuns: 1000 },
    );
  });

  it('keep the id and every character after the shortcut when a typed prefix applies', () => {
    const prefix = fc.constantFrom(
      '',
      '# ',
      '###### ',
      '- ',
      '1. ',
      '7) ',
      '> ',
      '[ ] ',
      '* [x] ',
      '```',
      '---',
      '#',
    );
    const rest = fc.string({ maxLength: 10 });
    fc.assert(
      fc.property(noteMarkdown, prefix, rest, (source, start, tail) => {
        for (const block of parseNoteBlocks(source)) {
          const typed = start + tail;
          const result = applyInputRule(block, typed);
          if (!result) continue;
          expect(result.block.id).toBe(block.id);
          expect(result.block.text).toBe(typed.slice(result.consumed));
        }
      }),
      { numRuns: 500 },
    );
  });
});
