// The note screen of the running app as a user sees it: its title field, its blocks, the block
// being edited, and the state of its sync badge.
import { Key, type WebElement } from 'selenium-webdriver';
import { element, pressKey } from './appScreen';
import type { TarnApp } from './tarnApp';

/** The title in the open note's title field, once the field is shown. */
export async function noteTitle(app: TarnApp): Promise<string> {
  const field = await element(app, 'textbox', 'Note title');
  return (await field.getAttribute('value')) ?? '';
}

// Runs in the page: the element holding a block's text (after a list item's bullet or box).
const BLOCK_TEXT = `const textOf = (row) => row.querySelector(':scope > div:last-child');`;

/** The blocks of the open note, top to bottom: their type and the text they show. */
export function shownBlocks(app: TarnApp): Promise<{ type: string; text: string }[]> {
  return app.execute(`${BLOCK_TEXT}
    return [...document.querySelectorAll('[data-block-id]')].map((row) => ({
      type: row.getAttribute('data-block-type'),
      text: textOf(row).innerText.trim(),
    }));`);
}

/**
 * Presses the block of the open note that shows `text`, as a user taps it to edit it, and puts
 * the caret at its end.
 */
export async function editBlock(app: TarnApp, text: string): Promise<void> {
  const shown = await app.execute<WebElement | null>(
    `${BLOCK_TEXT}
     const row = [...document.querySelectorAll('[data-block-id]')]
       .find((candidate) => textOf(candidate).innerText.trim() === arguments[0]);
     return row ? textOf(row) : null;`,
    text,
  );
  if (!shown) throw new Error(`no block showing ${JSON.stringify(text)}`);
  await shown.click();
  await element(app, 'textbox', 'Note content');
  await pressKey(app, Key.END);
}

/** The visible text of the block being edited, and the caret in it as a visible offset. */
export function editedBlock(app: TarnApp): Promise<{ text: string; caret: number } | null> {
  return app.execute(`
    const input = document.activeElement;
    if (!input || input.getAttribute('aria-label') !== 'Note content') return null;
    if (input.tagName === 'TEXTAREA') return { text: input.value, caret: input.selectionEnd };
    const selection = document.getSelection();
    const range = document.createRange();
    range.selectNodeContents(input);
    range.setEnd(selection.focusNode, selection.focusOffset);
    return { text: input.innerText.replace(/\\n$/, ''), caret: range.toString().length };`);
}

/** The status the open note's sync badge shows ("synced", "conflict", …), or null. */
export function noteStatus(app: TarnApp): Promise<string | null> {
  return app.execute<string | null>(
    `return document.querySelector('[data-tab="notes"] [data-note-screen] [data-status]')
       ?.getAttribute('data-status') ?? null;`,
  );
}
