// The rows of the to-do screen, rebuilt from the shown document and the collapsed sections, and
// the flat order the rows stand for after a drag. A row that reads as it did is the very record
// shown before, so the screen redraws only the rows that changed.

import type { FlatEntry } from './flatOrder';
import type { TaskNode, TodoDoc, TodoSection } from './todoDoc';
import { tasksOf } from './todoDoc';

/** The title shown for the tasks written before the first heading. */
export const UNTITLED_SECTION_TITLE = '…';

export interface HeaderRow {
  readonly kind: 'header';
  readonly key: string;
  readonly sectionId: string;
  readonly title: string;
  /** The run of "#" that starts the heading; empty for the untitled section. */
  readonly marks: string;
  readonly done: number;
  readonly total: number;
  readonly collapsed: boolean;
}

/** Stands under an expanded header whose section has no tasks. */
export interface EmptyRow {
  readonly kind: 'empty';
  readonly key: string;
  readonly sectionId: string;
}

export interface TaskListRow {
  readonly kind: 'task';
  readonly key: string;
  readonly task: TaskNode;
  readonly sectionId: string;
  /** The last task of its section, which has no rule under it. */
  readonly last: boolean;
}

export type TodoRow = HeaderRow | EmptyRow | TaskListRow;

export function shownTitle(section: TodoSection): string {
  return section.title ?? UNTITLED_SECTION_TITLE;
}

export function headingMarks(section: TodoSection): string {
  return /^#*/.exec(section.headingLine ?? '')![0];
}

/** Whether two rows hold the same values, field by field. */
function sameRow(a: TodoRow, b: TodoRow): boolean {
  const fields = a as unknown as Record<string, unknown>;
  const others = b as unknown as Record<string, unknown>;
  return Object.keys(fields).every((field) => fields[field] === others[field]);
}

/**
 * One header per section, then its tasks or an empty row unless the section is collapsed. The
 * untitled section appears only when it has tasks. `collapsed` holds shown titles. A row equal
 * to the row of the same key in `previous` is that row itself.
 */
export function todoRows(
  doc: TodoDoc,
  collapsed: ReadonlySet<string>,
  previous: readonly TodoRow[] = [],
): TodoRow[] {
  const rows = buildRows(doc, collapsed);
  if (previous.length === 0) return rows;
  const before = new Map(previous.map((row) => [row.key, row]));
  return rows.map((row) => {
    const old = before.get(row.key);
    return old && sameRow(old, row) ? old : row;
  });
}

function buildRows(doc: TodoDoc, collapsed: ReadonlySet<string>): TodoRow[] {
  const rows: TodoRow[] = [];
  for (const section of doc.sections) {
    const tasks = tasksOf(section);
    if (section.headingLine === undefined && tasks.length === 0) continue;
    const title = shownTitle(section);
    const folded = collapsed.has(title);
    rows.push({
      kind: 'header',
      key: `header-${section.id}`,
      sectionId: section.id,
      title,
      marks: headingMarks(section),
      done: tasks.filter((task) => task.checked).length,
      total: tasks.length,
      collapsed: folded,
    });
    if (folded) continue;
    if (tasks.length === 0) {
      rows.push({ kind: 'empty', key: `empty-${section.id}`, sectionId: section.id });
      continue;
    }
    tasks.forEach((task, index) =>
      rows.push({
        kind: 'task',
        key: task.id,
        task,
        sectionId: section.id,
        last: index === tasks.length - 1,
      }),
    );
  }
  return rows;
}

/** The order that rows stand for: headers as sections, tasks as tasks; empty rows drop out. */
export function flatOrderOf(rows: readonly TodoRow[]): FlatEntry[] {
  const order: FlatEntry[] = [];
  for (const row of rows) {
    if (row.kind === 'header') order.push({ type: 'section', id: row.sectionId });
    else if (row.kind === 'task') order.push({ type: 'task', id: row.task.id });
  }
  return order;
}
