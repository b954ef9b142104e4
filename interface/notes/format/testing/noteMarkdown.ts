import fc from 'fast-check';

// Random note bodies built from the constructs of the block format, with the whitespace, marker
// and fence variations the reader has to normalise, so that every rule and most of their
// neighbourhoods turn up.

const word = fc.constantFrom(
  'a',
  'word',
  'x y',
  '*b*',
  '`c`',
  '[l](u)',
  '\\',
  'é',
  '#',
  '|',
  '>',
  '1.',
  '-',
);
const words = fc.array(word, { minLength: 0, maxLength: 4 }).map((list) => list.join(' '));
const space = fc.constantFrom(' ', '  ', '\t', '\u00a0');
const indent = fc.constantFrom('', ' ', '  ', '   ', '    ', '\t', '\t\t', '  \t', '      ');
const shortIndent = fc.constantFrom('', ' ', '  ', '   ', '\t');

const blank = fc.constantFrom('', '  ', '\t', '\u00a0');
const headingLine = fc
  .tuple(fc.integer({ min: 1, max: 7 }), space, words, fc.constantFrom('', ' #', '  '))
  .map(([level, gap, text, tail]) => `${'#'.repeat(level)}${gap}${text}${tail}`);
const ordinary = fc.oneof(
  words,
  fc.tuple(indent, words).map(([lead, text]) => `${lead}${text}`),
  fc.constantFrom(
    '#nospace',
    '====',
    '| a | b |',
    'a | b',
    '``` two words',
    '~~~ a b',
    '    ```',
    '[]',
    '![x](y) z',
  ),
);
const marker = fc.constantFrom('-', '*', '+', '1.', '2)', '10.', '007)');
const box = fc.constantFrom('', '[ ] ', '[x] ', '[X] ', '[ ]', '[]', '[x]\t');
const hardBreak = fc.constantFrom('', '\\', '  \\', '\t\\');
const listLine = fc
  .tuple(indent, marker, space, box, words, hardBreak)
  .map(([lead, mark, gap, taskBox, text, tail]) => `${lead}${mark}${gap}${taskBox}${text}${tail}`);
const quoteLine = fc
  .tuple(shortIndent, fc.constantFrom('>', '> ', '>  ', '>\t', '> > '), words)
  .map(([lead, mark, text]) => `${lead}${mark}${text}`);
const breakLine = fc.constantFrom(
  '---',
  '***',
  '___',
  '- - -',
  ' * * * ',
  '   ___',
  '-- -',
  '*\t*\t*',
);
const imageLine = fc.constantFrom('![alt](/img.png)', '  ![](a "t")  ', '![a b](x)');
const table = fc
  .tuple(
    fc.constantFrom('| a | b |', '|x|'),
    fc.constantFrom('|---|---|', '| :-- | --: |', '-|-', '|-'),
    fc.array(fc.constantFrom('| 1 | 2 |', ' |z| '), { maxLength: 2 }),
  )
  .map(([header, separator, rows]) => [header, separator, ...rows].join('\n'));
const fenceChar = fc.constantFrom('```', '````', '~~~', '~~~~');
const codeLine = fc.oneof(
  words,
  fc.constantFrom('```', '````', '   ```  ', '~~~', '~~~~', '    ```', '', '\t```'),
);
const fence = fc
  .tuple(
    shortIndent,
    fenceChar,
    fc.constantFrom('', 'js', ' ts ', 'a`b'),
    fc.array(codeLine, { maxLength: 4 }),
    fc.boolean(),
    fc.constantFrom('', '`', '~', ' '),
  )
  .map(([lead, open, info, lines, closed, extra]) => {
    const closing = closed ? [`${lead}${open}${extra}`] : [];
    return [`${lead}${open}${info}`, ...lines, ...closing].join('\n');
  });

const line = fc.oneof(
  { arbitrary: blank, weight: 3 },
  { arbitrary: headingLine, weight: 2 },
  { arbitrary: ordinary, weight: 4 },
  { arbitrary: listLine, weight: 5 },
  { arbitrary: quoteLine, weight: 2 },
  { arbitrary: breakLine, weight: 1 },
  { arbitrary: imageLine, weight: 1 },
  { arbitrary: table, weight: 1 },
  { arbitrary: fence, weight: 2 },
);

/** A note body of up to 30 lines or constructs, with LF, CRLF or CR line ends. */
export const noteMarkdown = fc
  .tuple(fc.array(line, { maxLength: 30 }), fc.constantFrom('\n', '\r\n', '\r'))
  .map(([lines, end]) => lines.join('\n').replace(/\n/g, end));
