// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Block } from '../format/block';
import { textOf } from '../format/span';
import { heading, item, para, rule, shapes } from '../format/testing/blockShape';
import { blockSpans, focusedBlock } from './editorState';
import { NoteEditorModel } from './noteEditorModel';
import { activeMarks } from './toolbarActions';

/** A note open in the editor, with a stand-in for the focused input that types as a user does. */
function editorOn(markdown: string) {
  const model = new NoteEditorModel(markdown);
  const reported: string[] = [];
  model.connect(markdown, (body) => reported.push(body));
  const state = () => model.getState();
  const block = () => focusedBlock(state()) as Block;
  /** What the focused input shows: the visible text of a rich block, else its Markdown. */
  const inputText = () => {
    const spans = blockSpans(block());
    return spans ? textOf(spans) : block().text;
  };
  const replaceSelection = (text: string) => {
    const { start, end } = state().selection;
    const before = inputText();
    const caret = start + text.length;
    model.changeText(before.slice(0, start) + text + before.slice(end), {
      start: caret,
      end: caret,
    });
  };
  return {
    model,
    reported,
    state,
    block,
    inputText,
    /** Types each character as its own input event; "\n" is Enter. */
    type: (text: string) => [...text].forEach(replaceSelection),
    paste: replaceSelection,
    focus: (index: number, offset?: number) =>
      model.focus(
        state().blocks[index]!.id,
        offset === undefined ? undefined : { start: offset, end: offset },
      ),
    select: (start: number, end: number) => model.changeSelection({ start, end }),
    shapes: () => shapes(state().blocks),
    body: () => reported.at(-1) ?? markdown,
    caret: () => state().selection,
  };
}

describe('typing shortcuts', () => {
  it('turns "# " at the start of a paragraph into a heading, the caret less the two characters', () => {
    const editor = editorOn('Hello');
    editor.focus(0, 0);
    editor.type('# ');
    expect(editor.shapes()).toEqual([heading(1, 'Hello')]);
    expect(editor.caret()).toEqual({ start: 0, end: 0 });
    expect(editor.body()).toBe('# Hello');
  });

  it('turns "---" as the whole text into a rule followed by a paragraph with the caret', () => {
    const editor = editorOn('');
    editor.focus(0);
    editor.type('---');
    expect(editor.shapes()).toEqual([rule, para('')]);
    expect(editor.state().focusedId).toBe(editor.state().blocks[1]!.id);
    expect(editor.body()).toBe('---\n\n');
  });

  it('makes a task of "[ ] " typed in a paragraph with marks', () => {
    const editor = editorOn('**milk**');
    editor.focus(0, 0);
    editor.type('[ ] ');
    expect(editor.shapes()).toEqual([item('**milk**', { checked: false })]);
    expect(editor.caret()).toEqual({ start: 0, end: 0 });
  });

  it('turns a word between two asterisks bold when the last one is typed', () => {
    const editor = editorOn('');
    editor.focus(0);
    editor.type('a **bold*');
    expect(editor.inputText()).toBe('a **bold*');
    editor.type('*');
    expect(editor.inputText()).toBe('a bold');
    expect(editor.body()).toBe('a **bold**');
    expect(editor.caret()).toEqual({ start: 6, end: 6 });
    // What follows continues the marks of the character before the caret.
    editor.type(' then');
    expect(editor.body()).toBe('a **bold then**');
  });

  it('leaves a code block after two Enters, and keeps single line feeds in it', () => {
    const editor = editorOn('');
    editor.focus(0);
    editor.paste('```js');
    expect(editor.shapes()).toEqual([{ type: 'code', lang: 'js', text: '' }]);
    editor.type('let a\nlet b\n');
    expect(editor.block().text).toBe('let a\nlet b\n');
    editor.type('\n');
    expect(editor.shapes()).toEqual([{ type: 'code', lang: 'js', text: 'let a\nlet b' }, para('')]);
    expect(editor.body()).toBe('```js\nlet a\nlet b\n```\n\n');
  });

  it('makes a code block as soon as three backticks are typed', () => {
    const editor = editorOn('');
    editor.focus(0);
    editor.type('```ts');
    expect(editor.shapes()).toEqual([{ type: 'code', lang: null, text: 'ts' }]);
  });

  it('replaces a table emptied completely by a paragraph', () => {
    const editor = editorOn('| a |\n|---|');
    editor.focus(0);
    editor.select(0, editor.inputText().length);
    editor.type('x');
    expect(editor.shapes()).toEqual([{ type: 'raw', text: 'x' }]);
    editor.select(0, 1);
    editor.paste('');
    expect(editor.shapes()).toEqual([para('')]);
  });
});

describe('Enter and paste', () => {
  it('splits a bold word, both halves keeping the mark', () => {
    const editor = editorOn('**bold**');
    editor.focus(0, 2);
    editor.type('\n');
    expect(editor.shapes()).toEqual([para('**bo**'), para('**ld**')]);
    expect(editor.state().focusedId).toBe(editor.state().blocks[1]!.id);
    expect(editor.caret()).toEqual({ start: 0, end: 0 });
  });

  it('steps out of an empty task item: first a plain item, then a paragraph', () => {
    const editor = editorOn('- [ ] milk');
    editor.focus(0);
    editor.type('\n');
    expect(editor.shapes()).toEqual([
      item('milk', { checked: false, marker: '-' }),
      item('', { checked: false }),
    ]);
    editor.type('\n');
    expect(editor.shapes()[1]).toEqual(item(''));
    editor.type('\n');
    expect(editor.shapes()[1]).toEqual(para(''));
  });

  it('keeps the first of three pasted lines in the block and puts the others into one new block', () => {
    const editor = editorOn('start ');
    editor.focus(0);
    editor.paste('one\ntwo\nthree');
    expect(editor.shapes()).toEqual([para('start one'), para('two\\nthree')]);
    expect(editor.body()).toBe('start one\n\ntwo\\nthree');
  });

  it('splits a block edited as raw Markdown at a typed line feed', () => {
    const editor = editorOn('see ![x](y.png) here');
    editor.focus(0, 4);
    editor.type('\n');
    expect(editor.shapes()).toEqual([para('see '), para('![x](y.png) here')]);
  });
});

describe('Backspace at the start of a block', () => {
  it('merges a paragraph into the heading before it, the caret at the join', () => {
    const editor = editorOn('# Title\n\n**more**');
    editor.focus(1, 0);
    expect(editor.model.backspace()).toBe(true);
    expect(editor.shapes()).toEqual([heading(1, 'Title**more**')]);
    expect(editor.caret()).toEqual({ start: 5, end: 5 });
  });

  it('writes two joined halves with marks as one run, as a CommonMark reader reads them', () => {
    const editor = editorOn('**toge**\n\n**ther** and _more_');
    editor.focus(1, 0);
    editor.model.backspace();
    expect(editor.body()).toBe('**together** and _more_');
    expect(editor.caret()).toEqual({ start: 4, end: 4 });
  });

  it('counts the join in Markdown when the joined block is edited as raw Markdown', () => {
    const editor = editorOn('a ![i](x)\n\nb');
    editor.focus(1, 0);
    editor.model.backspace();
    expect(editor.shapes()).toEqual([para('a ![i](x)b')]);
    expect(editor.caret()).toEqual({ start: 9, end: 9 });
  });

  it('does nothing at the start of the first paragraph, or with a selection', () => {
    const editor = editorOn('one\n\ntwo');
    editor.focus(0, 0);
    expect(editor.model.backspace()).toBe(false);
    editor.focus(1, 0);
    editor.select(0, 2);
    expect(editor.model.backspace()).toBe(false);
    expect(editor.shapes()).toEqual([para('one'), para('two')]);
  });

  it('jumps into a code block before the paragraph, to its end', () => {
    const editor = editorOn('```\ncode\n```\n\nafter');
    editor.focus(1, 0);
    editor.model.backspace();
    expect(editor.block().type).toBe('code');
    expect(editor.caret()).toEqual({ start: 4, end: 4 });
  });
});

describe('toolbar', () => {
  it('bold chosen at a caret makes the next typed characters bold, and is shown as active', () => {
    const editor = editorOn('plain ');
    editor.focus(0);
    editor.model.mark('strong');
    expect(activeMarks(editor.state())).toEqual(['strong']);
    editor.model.mark('em');
    expect(activeMarks(editor.state())).toEqual(['strong', 'em']);
    editor.type('x');
    expect(editor.body()).toBe('plain **_x_**');
    // Used once: the next character continues the marks of the one before it.
    expect(editor.state().typingStyle).toBeNull();
  });

  it('forgets the chosen bold when the focus moves to another block', () => {
    const editor = editorOn('one\n\ntwo');
    editor.focus(0);
    editor.model.mark('strong');
    editor.focus(1);
    editor.type('!');
    expect(editor.body()).toBe('one\n\ntwo!');
  });

  it('toggles a mark over a selected range and keeps the selection', () => {
    const editor = editorOn('make this bold');
    editor.focus(0);
    editor.select(5, 9);
    editor.model.mark('strong');
    expect(editor.body()).toBe('make **this** bold');
    expect(editor.state().forcedSelection).toEqual({ start: 5, end: 9 });
    expect(activeMarks(editor.state())).toEqual(['strong']);
    editor.model.mark('strong');
    expect(editor.body()).toBe('make this bold');
  });

  it('wraps the selection of a block edited as raw Markdown in the delimiters', () => {
    const editor = editorOn('an ![i](x) image');
    editor.focus(0);
    editor.select(11, 16);
    editor.model.mark('strike');
    expect(editor.body()).toBe('an ![i](x) ~~image~~');
    expect(editor.caret()).toEqual({ start: 13, end: 18 });
    editor.model.link();
    expect(editor.body()).toBe('an ![i](x) ~~[image]()~~');
  });

  it('turns a level-1 heading back into a paragraph with the H1 button', () => {
    const editor = editorOn('# Title');
    editor.focus(0);
    editor.model.kind({ type: 'heading', level: 1 });
    expect(editor.shapes()).toEqual([para('Title')]);
    editor.model.kind({ type: 'list', ordered: false, checked: false });
    expect(editor.shapes()).toEqual([item('Title', { checked: false })]);
  });

  it('indents a list item at most one level below the item before it', () => {
    const editor = editorOn('- a\n- b');
    editor.focus(1);
    editor.model.indent(1);
    editor.model.indent(1);
    expect(editor.shapes()[1]).toMatchObject({ depth: 1 });
    editor.model.indent(-1);
    editor.model.indent(-1);
    expect(editor.shapes()[1]).toEqual(para('b'));
  });

  it('ticks a task without moving the focus', () => {
    const editor = editorOn('- [ ] a\n\ntext');
    editor.focus(1);
    editor.model.toggleTask(editor.state().blocks[0]!.id);
    expect(editor.body()).toBe('- [x] a\n\ntext');
    expect(editor.block().text).toBe('text');
  });

  it('puts an attachment after the focused block, with a new paragraph that takes the caret', () => {
    const editor = editorOn('one\n\ntwo');
    editor.focus(0);
    editor.model.insertAttachment('![photo.png](/api/attachments.redirect?id=1)');
    expect(editor.shapes()).toEqual([
      para('one'),
      { type: 'raw', text: '![photo.png](/api/attachments.redirect?id=1)' },
      para(''),
      para('two'),
    ]);
    expect(editor.state().focusedId).toBe(editor.state().blocks[2]!.id);
  });
});

describe('the link dialog', () => {
  it('links a selected range, then removes the link', () => {
    const editor = editorOn('see the docs');
    editor.focus(0);
    editor.select(8, 12);
    const request = editor.model.link()!;
    expect(request).toMatchObject({ href: null, label: 'docs', selection: { start: 8, end: 12 } });
    editor.model.submitLink(request, 'https://example.org/docs');
    expect(editor.body()).toBe('see the [docs](https://example.org/docs)');
    const again = editor.model.link()!;
    expect(again.href).toBe('https://example.org/docs');
    editor.model.submitLink(again, null);
    expect(editor.body()).toBe('see the docs');
  });

  it('inserts the address as linked text at a caret, and Remove there does nothing', () => {
    const editor = editorOn('mail ');
    editor.focus(0);
    const request = editor.model.link()!;
    expect(request.label).toBe('');
    editor.model.submitLink(request, null);
    expect(editor.body()).toBe('mail ');
    editor.model.submitLink(request, 'mailto:ada@example.com');
    expect(editor.body()).toBe('mail [mailto:ada@example.com](mailto:ada@example.com)');
    expect(editor.caret()).toEqual({ start: 27, end: 27 });
  });
});

describe('the tail area and the title', () => {
  it('focuses a last empty paragraph, or adds one', () => {
    const editor = editorOn('# Title');
    editor.model.tail();
    expect(editor.shapes()).toEqual([heading(1, 'Title'), para('')]);
    const added = editor.state().focusedId;
    editor.model.tail();
    expect(editor.state().blocks).toHaveLength(2);
    expect(editor.state().focusedId).toBe(added);
  });

  it("sends the title's return key to the end of the first block that is not a rule", () => {
    const editor = editorOn('---\n\n**Hi** there');
    editor.model.titleReturn();
    expect(editor.block().text).toBe('**Hi** there');
    expect(editor.state().forcedSelection).toEqual({ start: 8, end: 8 });
  });
});

describe('undo and redo', () => {
  it('undoes a run of typing at once and a split on its own, and redoes them', () => {
    const editor = editorOn('start');
    editor.focus(0);
    editor.type(' more');
    editor.type('\n');
    editor.type('next');
    expect(editor.body()).toBe('start more\n\nnext');
    editor.model.undo();
    expect(editor.body()).toBe('start more\n\n');
    editor.model.undo();
    expect(editor.body()).toBe('start more');
    editor.model.undo();
    expect(editor.body()).toBe('start');
    expect(editor.model.undo()).toBe(false);
    editor.model.redo();
    editor.model.redo();
    expect(editor.body()).toBe('start more\n\n');
    expect(editor.state().forcedSelection).toEqual({ start: 0, end: 0 });
  });

  it('starts a new step where the caret was moved, and forgets the redo after a new edit', () => {
    const editor = editorOn('ab');
    editor.focus(0);
    editor.type('c');
    editor.select(0, 0);
    editor.type('x');
    editor.model.undo();
    expect(editor.body()).toBe('abc');
    editor.type('y');
    expect(editor.model.redo()).toBe(false);
  });
});

describe('reporting', () => {
  it('reports a body only when its Markdown changed', () => {
    const editor = editorOn('text');
    editor.focus(0);
    editor.select(0, 4);
    editor.model.mark('strong');
    editor.model.mark('strong');
    expect(editor.reported).toEqual(['**text**', 'text']);
    editor.model.indent(1);
    expect(editor.reported).toHaveLength(2);
  });

  it('reads an empty body as one empty paragraph, which writes back as the empty text', () => {
    const editor = editorOn('');
    expect(editor.shapes()).toEqual([para('')]);
    editor.model.tail();
    expect(editor.reported).toEqual([]);
  });
});
