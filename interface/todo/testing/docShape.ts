// Test support: a to-do document without its ids, and lookups of ids by visible content.

import type { TaskNode, TodoDoc, TodoSection } from '../todoDoc';
import { tasksOf } from '../todoDoc';

export type NodeShape = { task: string; indent: string; checked: boolean } | { raw: string };

export interface SectionShape {
  title: string | undefined;
  headingLine: string | undefined;
  nodes: NodeShape[];
}

export function shapeOf(doc: TodoDoc): SectionShape[] {
  return doc.sections.map((section) => ({
    title: section.title,
    headingLine: section.headingLine,
    nodes: section.nodes.map((node) =>
      node.type === 'task'
        ? { task: node.rawText, indent: node.indent, checked: node.checked }
        : { raw: node.line },
    ),
  }));
}

export function sectionTitled(doc: TodoDoc, title: string | undefined): TodoSection {
  const section = doc.sections.find((candidate) => candidate.title === title);
  if (!section) throw new Error(`no section titled ${String(title)}`);
  return section;
}

export function allTasks(doc: TodoDoc): TaskNode[] {
  return doc.sections.flatMap(tasksOf);
}

/** The task whose stored text is `rawText` (the first one if several have it). */
export function taskWithText(doc: TodoDoc, rawText: string): TaskNode {
  const task = allTasks(doc).find((candidate) => candidate.rawText === rawText);
  if (!task) throw new Error(`no task with text ${rawText}`);
  return task;
}

/** Turns the "⏎" notation of the worked examples into line feeds. */
export function lines(text: string): string {
  return text.replaceAll('⏎', '\n');
}
