// How a task's text is stored on its one line of Markdown and how it is shown.
//
// A task is one line, so line breaks are stored as the two characters backslash and n, which
// the server also reads as a hard line break and writes back unchanged. The server escapes
// every literal backslash it stores ("C:\path" comes back as "C:\\path"), so a backslash the
// user typed is stored already escaped: the server's echo is then byte for byte what was sent,
// and reading it back shows exactly what was typed instead of doubling the backslash on every
// save. Reading also undoes the backslash escapes of punctuation that Markdown writers emit.

import type { TaskNode } from './todoDoc';

// Every sequence that ends a line for some platform or editor, including the Unicode line and
// paragraph separators, which would otherwise stop the stored line from reading as a task.
const STORED_SPECIAL = /\\|\r\n|[\r\n\u2028\u2029]/g;

/** The stored form of a text typed by the user: backslashes doubled, line breaks as "\n". */
export function storedTaskText(text: string): string {
  return text.replace(STORED_SPECIAL, (match) => (match === '\\' ? '\\\\' : '\\n'));
}

// A backslash followed by "n" (a line break) or by ASCII punctuation (an escaped character,
// a doubled backslash included). Scanning left to right pairs every escape with its backslash.
const ESCAPE = /\\([n\x21-\x2f\x3a-\x40\x5b-\x60\x7b-\x7e])/g;

/** How many backslashes end `text`; counted by hand, as a pattern would backtrack over runs. */
function trailingBackslashes(text: string): number {
  let start = text.length;
  while (start > 0 && text.charCodeAt(start - 1) === 0x5c) start--;
  return text.length - start;
}

/** The text shown for a task: escapes decoded, a trailing hard break dropped, trimmed. */
export function displayText(task: Pick<TaskNode, 'rawText'>): string {
  let text = task.rawText;
  const end = text.trimEnd();
  // An unpaired backslash at the end is a Markdown hard break with nothing after it.
  if (trailingBackslashes(end) % 2 === 1) text = end.slice(0, -1);
  return text.replace(ESCAPE, (_, char: string) => (char === 'n' ? '\n' : char)).trim();
}
