// Reading a to-do document from its Markdown text and writing it back. Only heading lines and
// "- [ ]" task lines are understood; every other line is kept verbatim so that whatever else
// the document holds survives the list's changes.

import type { RawNode, TaskNode, TodoDoc, TodoNode, TodoSection } from './todoDoc';
import { nextTodoId } from './todoDoc';

// `.` stops at carriage returns and line or paragraph separators, so a line ending in one of
// them is only a heading or a task when white space can absorb it.
const HEADING = /^#{1,6}\s+(.*)$/;
const TASK = /^(\s*)-\s+\[([ xX])\]\s?(.*)$/;

export function parseTodoDoc(text: string): TodoDoc {
  const sections: TodoSection[] = [];
  // The untitled section draws its id first even when the text starts with a heading.
  let id = nextTodoId('section');
  let title: string | undefined;
  let headingLine: string | undefined;
  let nodes: TodoNode[] = [];

  for (const line of text.split('\n')) {
    const heading = line.charCodeAt(0) === 0x23 ? HEADING.exec(line) : null;
    if (heading) {
      if (headingLine !== undefined || nodes.length > 0) {
        sections.push(section(id, title, headingLine, nodes));
      }
      id = nextTodoId('section');
      title = heading[1]!.trim();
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
