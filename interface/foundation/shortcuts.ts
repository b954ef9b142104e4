import type { TextKey } from './catalogue';

/** What a key press asks of the interface. */
export type Shortcut =
  'showTasks' | 'showNotes' | 'new' | 'refresh' | 'search' | 'shortcuts' | 'save' | 'back';

/** The keys of one key press, as a keyboard event gives them. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  isComposing?: boolean;
  target?: EventTarget | null;
}

const TEXT_ENTRY = 'input, textarea, select, [contenteditable=""], [contenteditable="true"]';

/** Whether the key press lands in a field where plain keys are text. */
export function typingIn(target: EventTarget | null | undefined): boolean {
  const element = target as Element | null | undefined;
  return Boolean(element?.closest?.(TEXT_ENTRY));
}

/**
 * The shortcut a key press stands for, or null. Keys held with Ctrl (Cmd on a Mac keyboard) and
 * the function keys are taken wherever the focus is, since they type nothing; a plain key such
 * as "/" only outside a text field. Nothing is taken while an input method is composing.
 */
export function shortcutOf(press: KeyPress): Shortcut | null {
  if (press.isComposing) return null;
  const command = (press.ctrlKey || press.metaKey) && !press.altKey;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  if (press.key === 'F5' && !press.ctrlKey && !press.metaKey && !press.altKey) return 'refresh';
  if (press.key === 'Escape') return 'back';
  if (press.altKey && !press.ctrlKey && !press.metaKey && press.key === 'ArrowLeft') return 'back';
  if (command) {
    // Ctrl+? is Ctrl+Shift+/ on most layouts; some report the key as "/" with Shift held.
    if (key === '?' || (key === '/' && press.shiftKey)) return 'shortcuts';
    if (press.shiftKey) return null;
    switch (key) {
      case '1':
        return 'showTasks';
      case '2':
        return 'showNotes';
      case 'n':
        return 'new';
      case 'r':
        return 'refresh';
      case 'f':
        return 'search';
      case 's':
        return 'save';
    }
    return null;
  }
  if (key === '/' && !press.altKey && !typingIn(press.target)) return 'search';
  return null;
}

/** A modal dialog or sheet is open, which has the keys to itself (Escape closes it). */
export function dialogOpen(): boolean {
  return typeof document !== 'undefined' && document.querySelector('[aria-modal="true"]') !== null;
}

/** One line of the shortcuts list: the keys as printed on the keyboard, and what they do. */
export interface ShortcutLine {
  keys: readonly string[];
  what: TextKey;
}

/** The shortcuts list, in the order it is shown. */
export const SHORTCUT_LINES: readonly ShortcutLine[] = [
  { keys: ['Ctrl+1'], what: 'shortcuts.showTasks' },
  { keys: ['Ctrl+2'], what: 'shortcuts.showNotes' },
  { keys: ['Ctrl+N'], what: 'shortcuts.new' },
  { keys: ['Ctrl+R', 'F5'], what: 'shortcuts.refresh' },
  { keys: ['Ctrl+F', '/'], what: 'shortcuts.search' },
  { keys: ['Ctrl+S'], what: 'shortcuts.save' },
  { keys: ['Esc', 'Alt+←'], what: 'shortcuts.back' },
  { keys: ['Ctrl+?'], what: 'shortcuts.list' },
  { keys: ['Ctrl+Q'], what: 'shortcuts.quit' },
];
