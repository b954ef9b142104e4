// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { outlineCanonical } from './outlineCanonical';

describe('the model of the server rewriting Markdown', () => {
  it.each([
    ['drops the final line feed', 'x\n', 'x'],
    ['separates a heading from a list', '## A\n- [ ] t', '## A\n\n- [ ] t'],
    ['separates a list from a heading', '- [ ] t\n## B', '- [ ] t\n\n## B'],
    ['collapses runs of blank lines', 'a\n\n\n\nb', 'a\n\nb'],
    ['turns CRLF into LF', 'a\r\n\r\nb', 'a\n\nb'],
    ['writes plain bullets with a star', '- plain', '* plain'],
    ['lowers the X of a done task', '- [ ] task\n- [X] done', '- [ ] task\n- [x] done'],
    ['turns an empty task into a plain bullet', '- [ ] ', '* [ ]'],
    [
      'turns a plain item after a task into a task',
      '- [ ] task\n- plain',
      '- [ ] task\n- [ ] plain',
    ],
    ['removes the indent of a top-level task', '  - [x] t', '- [x] t'],
    ['keeps the indent of a nested task', '- [ ] a\n  - [x] t', '- [ ] a\n  - [x] t'],
    ['drops trailing spaces of a task', '- [ ] x ', '- [ ] x'],
    ['escapes backslashes', 'C:\\path', 'C:\\\\path'],
    ['decodes &amp;', 'a &amp; b', 'a & b'],
    ['writes a two-space hard break as backslash n', 'line1  \nline2', 'line1\\nline2'],
    ['keeps a backslash and n as a hard break', 'a\\nb', 'a\\nb'],
    [
      'keeps links, tags, mentions, tabs and angle brackets',
      '[l](u) #t @m\ta <x>',
      '[l](u) #t @m\ta <x>',
    ],
    [
      'joins the lines of a paragraph with a space',
      '# Title\nSome text\nmore',
      '# Title\n\nSome text more',
    ],
    ['makes a task list tight', '- [ ] one\n\n- [ ] two', '- [ ] one\n- [ ] two'],
    [
      'joins a plain line after a task to the task',
      '- [ ] task\nsome prose',
      '- [ ] task some prose',
    ],
    [
      'joins an indented continuation line',
      '- [ ] a\n  continuation line',
      '- [ ] a continuation line',
    ],
    ['writes a star task with a dash', '* [ ] star task', '- [ ] star task'],
    ['removes the indent of an indented task', '  - [ ] indented task', '- [ ] indented task'],
  ])('%s', (_, sent, returned) => {
    expect(outlineCanonical(sent)).toBe(returned);
    expect(outlineCanonical(returned)).toBe(returned);
  });

  it.each([
    ['a task after a plain bullet', '- plain\n- [ ] a'],
    ['an empty task inside a list', '- [ ] a\n- [ ] '],
  ])('refuses %s, which was not measured', (_, sent) => {
    expect(() => outlineCanonical(sent)).toThrow(/not measured/);
  });
});
