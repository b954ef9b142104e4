// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { shortcutOf, SHORTCUT_LINES, type KeyPress } from './shortcuts';

const NONE = { ctrlKey: false, metaKey: false, altKey: false, shiftKey: false };

function inside(html: string): EventTarget {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  return holder.querySelector('[data-target]') ?? holder.firstElementChild!;
}

describe('shortcutOf', () => {
  const field = inside('<input data-target>');
  const editable = inside('<div contenteditable="true"><b data-target>x</b></div>');
  const button = inside('<button data-target>go</button>');

  it.each<[string, Partial<KeyPress>, ReturnType<typeof shortcutOf>]>([
    ['Ctrl+1', { key: '1', ctrlKey: true }, 'showTasks'],
    ['Ctrl+2 in a field', { key: '2', ctrlKey: true, target: field }, 'showNotes'],
    ['Cmd+2', { key: '2', metaKey: true }, 'showNotes'],
    ['Ctrl+N in the note editor', { key: 'n', ctrlKey: true, target: editable }, 'new'],
    ['Ctrl+Shift+N', { key: 'N', ctrlKey: true, shiftKey: true }, null],
    ['Ctrl+R', { key: 'r', ctrlKey: true }, 'refresh'],
    ['Ctrl+R with Caps Lock', { key: 'R', ctrlKey: true }, 'refresh'],
    ['F5', { key: 'F5' }, 'refresh'],
    ['Ctrl+F5', { key: 'F5', ctrlKey: true }, null],
    ['Ctrl+F', { key: 'f', ctrlKey: true }, 'search'],
    ['/ on a button', { key: '/', target: button }, 'search'],
    ['/ in a field', { key: '/', target: field }, null],
    ['/ in the rich input', { key: '/', target: editable }, null],
    ['Ctrl+? as a US keyboard gives it', { key: '?', ctrlKey: true, shiftKey: true }, 'shortcuts'],
    ['Ctrl+Shift+/', { key: '/', ctrlKey: true, shiftKey: true }, 'shortcuts'],
    ['Ctrl+S', { key: 's', ctrlKey: true }, 'save'],
    ['Escape', { key: 'Escape', target: field }, 'back'],
    ['Alt+Left', { key: 'ArrowLeft', altKey: true }, 'back'],
    ['Ctrl+Alt+1 (AltGr on some layouts)', { key: '1', ctrlKey: true, altKey: true }, null],
    ['a plain letter', { key: 'n' }, null],
    ['Ctrl+N while composing', { key: 'n', ctrlKey: true, isComposing: true }, null],
  ])('%s', (_, press, expected) => {
    expect(shortcutOf({ ...NONE, ...press } as KeyPress)).toBe(expected);
  });

  it('lists every shortcut it knows once, each with its own text', () => {
    const texts = SHORTCUT_LINES.map((line) => line.what);
    expect(new Set(texts).size).toBe(texts.length);
    expect(SHORTCUT_LINES.flatMap((line) => line.keys)).toEqual(
      expect.arrayContaining(['Ctrl+1', 'Ctrl+2', 'Ctrl+N', 'Ctrl+R', 'F5', 'Ctrl+?', 'Ctrl+Q']),
    );
  });
});
