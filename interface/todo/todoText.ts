// Reading a to-do document from its Markdown text and writing it back. Only heading lines and
// "- [ ]" task lines are understood; every other line is kept verbatim so that whatever else
// the document holds survives the list's changes.

import type { RawNode, TaskNode, TodoDoc, TodoNode, TodoSection } from './todoDoc';
import { nextTodoId } from './todoDoc';

// `.` stops at carriage returns and line or paragraph separators, so a line ending in one of
// them is only a task when the white space after the box can absorb it.
const TASK = /^(\s*)-\s+\[([ xX])\]\s?(.*)$/;
// The marks and the white space after them. The title is checked separately: a pattern that
// also matched the title would backtrack through the white space, which costs the square of
// its length on a long line that is not a heading.
const HEADING_MARKS = /^#{1,6}\s+/;
const LINE_BREAKING = /[\r\u2028\u2029]/;

/** The title of a heading line, or undefined when the line is not one. */
function headingTitle(line: string): string | undefined {
  if (line.charCodeAt(0) !== 0x23) return undefined;
  const marks = HEADING_MARKS.exec(line);
  if (!marks) return undefined;
  // White space absorbs any carriage return right after the marks; the title may hold none.
  const title = line.slice(marks[0].length);
  return LINE_BREAKING.test(title) ? undefined : title.trim();
}

export function parseTodoDoc(text: string): TodoDoc {
  const sections: TodoSection[] = [];
  // The untitled section draws its id first even when the text starts with a heading.
  let id = nextTodoId('section');
  let title: string | undefined;
  let headingLine: string | undefined;
  let nodes: TodoNode[] = [];

  for (const line of text.split('\n')) {
    const heading = headingTitle(line);
    if (heading !== undefined) {
      if (headingLine !== undefined || nodes.length > 0) {
        sections.push(section(id, title, headingLine, nodes));
      }
      id = nextTodoId('section');
      title = heading;
      headingLine = line;
      nodes = [];
      continue;
    }
    const task = TASK.exec(line);
    if (task) {
      nodes.push({
        type: 'task',
        id: nextTodoId('task'),
        indent: task[1]!,
        checked: task[2] !== ' ',
        rawText: task[3]!,
      } satisfies TaskNode);
    } else {
      nodes.push({ type: 'raw', id: nextTodoId('raw'), line } satisfies RawNode);
    }
  }
  sections.push(section(id, title, headingLine, nodes));
  return { sections };
}

function section(
  id: string,
  title: string | undefined,
  headingLine: string | undefined,
  nodes: TodoNode[],
): TodoSection {
  return headingLine === undefined ? { id, nodes } : { id, title, headingLine, nodes };
}

/** The canonical line of a task: one space after the dash, a lower-case x, one space after. */
export function taskLine(task: TaskNode): string {
  return `${task.indent}- [${task.checked ? 'x' : ' '}] ${task.rawText}`;
}

export function serializeTodoDoc(doc: TodoDoc): string {
  const lines: string[] = [];
  for (const { headingLine, nodes } of doc.sections) {
    if (headingLine !== undefined) lines.push(headingLine);
    for (const node of nodes) lines.push(node.type === 'raw' ? node.line : taskLine(node));
  }
  // No final line feed is added: a text that had one was read with an empty last line.
  return lines.join('\n');
}
