// The note screen of the running app as a user sees it: its title field, its blocks, the block
// being edited, and the state of its sync badge.
import { element } from './appScreen';
import type { TarnApp } from './tarnApp';

/** The title in the open note's title field, once the field is shown. */
export async function noteTitle(app: TarnApp): Promise<string> {
  const field = await element(app, 'textbox', 'Note title');
  return (await field.getAttribute('value')) ?? '';
}

/** The blocks of the open note, top to bottom: their type and the text they show. */
export function shownBlocks(app: TarnApp): Promise<{ type: string; text: string }[]> {
  return app.execute(`
    return [...document.querySelectorAll('[data-block-id]')].map((row) => ({
      type: row.getAttribute('data-block-type'),
      text: row.innerText.trim(),
    }));`);
}

/** Presses the block of the open note that shows `text`, as a user taps it to edit it. */
export async function editBlock(app: TarnApp, text: string): Promise<void> {
  const row = await app.execute<import('selenium-webdriver').WebElement | null>(
    `return [...document.querySelectorAll('[data-block-id]')]
       .find((candidate) => candidate.innerText.trim() === arguments[0])
       ?.querySelector('[data-block-id] > div:last-child') ?? null;`,
    text,
  );
  if (!row) throw new Error(`no block showing ${JSON.stringify(text)}`);
  await row.click();
  await element(app, 'textbox', 'Note content');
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
