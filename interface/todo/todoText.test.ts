// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { nextTodoId } from './todoDoc';
import { lines, shapeOf } from './testing/docShape';
import { parseTodoDoc, serializeTodoDoc } from './todoText';

const task = (text: string, indent = '', checked = false) => ({ task: text, indent, checked });
const raw = (line: string) => ({ raw: line });

describe('parseTodoDoc', () => {
  it('reads the worked example line by line', () => {
    const text = [
      'Intro line',
      '',
      '## Da fare',
      '- [ ] Buy milk',
      '  - [x] sub done',
      'A note between',
      '- [ ]  two',
      '-   [X] caps',
      '- [ ]',
      '',
      '## Completati',
      '- [x] old',
      '',
    ].join('\n');
    expect(shapeOf(parseTodoDoc(text))).toEqual([
      { title: undefined, headingLine: undefined, nodes: [raw('Intro line'), raw('')] },
      {
        title: 'Da fare',
        headingLine: '## Da fare',
        nodes: [
          task('Buy milk'),
          task('sub done', '  ', true),
          raw('A note between'),
          task(' two'),
          task('caps', '', true),
          task(''),
          raw(''),
        ],
      },
      {
        title: 'Completati',
        headingLine: '## Completati',
        nodes: [task('old', '', true), raw('')],
      },
    ]);
  });

  it.each([
    ['* [ ] x', 'only "-" introduces a task'],
    ['+ [ ] x', 'only "-" introduces a task'],
    ['1. [ ] x', 'only "-" introduces a task'],
    ['-[ ] x', 'no white space after the dash'],
    ['- [] x', 'the box is empty'],
    ['- [  ] x', 'the box holds two spaces'],
    ['- [v] x', 'the box holds another letter'],
    ['#Title', 'no white space after the marks'],
    ['####### x', 'seven marks'],
    [' ## x', 'the marks do not start the line'],
    ['- [ ] x\r', 'a carriage return ends the text part'],
    ['## x\r', 'a carriage return ends the title part'],
    ['- [ ] a\u2028b', 'a line separator inside the text part'],
    ['## a\u2029b', 'a paragraph separator inside the title part'],
  ])('keeps %j as an other line: %s', (line) => {
    expect(shapeOf(parseTodoDoc(line))).toEqual([
      { title: undefined, headingLine: undefined, nodes: [raw(line)] },
    ]);
  });

  it.each([
    ['# ', ''],
    ['# Title', 'Title'],
    ['###### six', 'six'],
    ['##\tTabbed', 'Tabbed'],
    ['##   spaced out   ', 'spaced out'],
    ['## \r', ''],
    ['## [link](x) #tag', '[link](x) #tag'],
  ])('reads %j as a heading titled %j, keeping the line exactly', (line, title) => {
    const [section, ...rest] = parseTodoDoc(line).sections;
    expect(rest).toEqual([]);
    expect(section).toMatchObject({ title, headingLine: line, nodes: [] });
  });

  it.each([
    ['- [ ] a', task('a')],
    ['- [x] a', task('a', '', true)],
    ['- [X] a', task('a', '', true)],
    ['\t - [ ] a', task('a', '\t ')],
    ['-\t[ ]\ta', task('a')],
    ['- [ ]two', task('two')],
    ['- [ ]   ', task('  ')],
    ['- [ ]\r', task('')],
    ['- [ ] trailing  ', task('trailing  ')],
    ['- [ ] C:\\\\path \\n next', task('C:\\\\path \\n next')],
  ])('reads %j as a task', (line, expected) => {
    expect(shapeOf(parseTodoDoc(line))[0]!.nodes).toEqual([expected]);
  });

  it('reads an empty text as one untitled section with one blank line', () => {
    expect(shapeOf(parseTodoDoc(''))).toEqual([
      { title: undefined, headingLine: undefined, nodes: [raw('')] },
    ]);
  });

  it('has no untitled section when the text begins with a heading', () => {
    const doc = parseTodoDoc('## A\n- [ ] a');
    expect(doc.sections.map((s) => s.title)).toEqual(['A']);
  });

  it('puts tasks written before the first heading in the untitled section', () => {
    const doc = parseTodoDoc('- [ ] early\n## A\n- [ ] late');
    expect(shapeOf(doc).map((s) => [s.title, s.nodes])).toEqual([
      [undefined, [task('early')]],
      ['A', [task('late')]],
    ]);
  });

  it('keeps a heading with nothing under it', () => {
    const doc = parseTodoDoc('## A\n## B\n- [ ] b');
    expect(shapeOf(doc).map((s) => [s.title, s.nodes.length])).toEqual([
      ['A', 0],
      ['B', 1],
    ]);
  });

  it('makes every heading level a sibling section', () => {
    const doc = parseTodoDoc('# One\n### Three\n## Two');
    expect(doc.sections.map((s) => s.headingLine)).toEqual(['# One', '### Three', '## Two']);
  });

  it('does not recognise code fences', () => {
    const doc = parseTodoDoc('```\n## In code\n- [ ] in code\n```');
    expect(shapeOf(doc)).toEqual([
      { title: undefined, headingLine: undefined, nodes: [raw('```')] },
      { title: 'In code', headingLine: '## In code', nodes: [task('in code'), raw('```')] },
    ]);
  });

  it('ends lines at line feeds only', () => {
    const text = '## A\r\n- [ ] a\r\n- [ ]\r\nprose\r\n#  \r\n';
    expect(shapeOf(parseTodoDoc(text))).toEqual([
      {
        title: undefined,
        headingLine: undefined,
        nodes: [raw('## A\r'), raw('- [ ] a\r'), task(''), raw('prose\r')],
      },
      { title: '', headingLine: '#  \r', nodes: [raw('')] },
    ]);
  });

  // Lines built to make a backtracking pattern take the square of their length.
  it.each([
    ['spaces after the marks and a carriage return', `#${' '.repeat(200_000)}x\r`],
    ['spaces after the box and a line separator', `- [ ]${' '.repeat(200_000)}x\u2028`],
    ['spaces around a lone dash', `${' '.repeat(200_000)}-${' '.repeat(200_000)}x`],
  ])('reads a long line with %s as an other line', (_, line) => {
    expect(shapeOf(parseTodoDoc(line))).toEqual([
      { title: undefined, headingLine: undefined, nodes: [raw(line)] },
    ]);
  });

  it('draws ids from one counter, the untitled section first even when dropped', () => {
    const before = Number(nextTodoId('raw').split('-')[1]);
    const doc = parseTodoDoc('## A\n- [ ] a\nnote');
    const section = doc.sections[0]!;
    expect(section.id).toBe(`section-${before + 2}`);
    expect(section.nodes.map((node) => node.id)).toEqual([
      `task-${before + 3}`,
      `raw-${before + 4}`,
    ]);
    expect(nextTodoId('task')).toBe(`task-${before + 5}`);
  });

  it('gives new ids to the same text read twice', () => {
    const ids = (text: string) =>
      parseTodoDoc(text).sections.flatMap((s) => [s.id, ...s.nodes.map((n) => n.id)]);
    const first = ids('x\n## A\n- [ ] a');
    const second = ids('x\n## A\n- [ ] a');
    expect(new Set([...first, ...second]).size).toBe(first.length + second.length);
  });
});

describe('serializeTodoDoc', () => {
  it.each([
    ['-   [X] caps', '- [x] caps'],
    ['- [ ]\tfoo', '- [ ] foo'],
    ['- [ ]two', '- [ ] two'],
    ['- [ ]', '- [ ] '],
    ['- [ ]\r', '- [ ] '],
    ['  -\u00a0[x]  a', '  - [x]  a'],
  ])('normalises the task line %j to %j', (read, written) => {
    expect(serializeTodoDoc(parseTodoDoc(read))).toBe(written);
  });

  it.each([
    ['an empty text', ''],
    ['a final newline', '## A\n- [ ] a\n'],
    ['no final newline', '## A\n- [ ] a'],
    ['several final newlines', 'x\n\n\n'],
    ['prose, tables and code', lines('Intro⏎| a | b |⏎|---|---|⏎```⏎code⏎```⏎## A⏎text  ⏎')],
    ['other bullets', lines('* [ ] star⏎+ [x] plus⏎1. [ ] one⏎- plain')],
    ['carriage returns', '## A\r\n- [ ] a\r\n\r\n'],
    ['indents and trailing space', lines('## A⏎\t- [x] t  ⏎    - [ ] deep')],
    ['empty headings', lines('#⏎# ⏎## ⏎')],
    ['escapes', lines('- [ ] C:\\\\dir\\nline⏎- [ ] a\\')],
  ])('writes a freshly read text with %s back exactly', (_, text) => {
    expect(serializeTodoDoc(parseTodoDoc(text))).toBe(text);
  });

  it('never writes a section title', () => {
    const doc = parseTodoDoc('##   Spaced   ');
    const renamed = { sections: [{ ...doc.sections[0]!, title: 'Other' }] };
    expect(serializeTodoDoc(renamed)).toBe('##   Spaced   ');
  });
});
