import {
  DndContext,
  KeyboardSensor,
  closestCenter,
  useSensor,
  useSensors,
  type Announcements,
  type DragEndEvent,
  type DragMoveEvent,
  type DragStartEvent,
  type Modifier,
} from '@dnd-kit/core';
import {
  SortableContext,
  arrayMove,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from '@dnd-kit/sortable';
import { CSS, getEventCoordinates } from '@dnd-kit/utilities';
import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useCallback, useEffect, useMemo, useRef, useState, type FocusEvent } from 'react';
import { FONTS } from '../foundation/fonts';
import { readableColumn } from '../foundation/readableColumn';
import { useTheme } from '../foundation/theme';
import type { FlatEntry } from './flatOrder';
import { HoldPointerSensor } from './holdPointerSensor';
import type { PressGuard } from './pressGuard';
import { SectionHeader } from './SectionHeader';
import { TaskRow } from './TaskRow';
import { flatOrderOf, type TodoRow } from './todoRows';
import {
  DRAGGING_OVERSCAN_ROWS,
  ESTIMATED_ROW_PX,
  OVERSCAN_ROWS,
  layoutHeight,
  withPinned,
} from './visibleRows';

const LIST_COLUMN = readableColumn();

/** A row must be held this long before it can be dragged. */
export const HOLD_TO_DRAG_MS = 100;
/** How far a held pointer may wander before the hold is given up. */
const HOLD_TOLERANCE_PX = 6;
/** How long a dropped row takes to slide into its place. */
export const DROP_SETTLE_MS = 200;
const DRAGGED_SCALE = 1.02;
const OTHERS_OPACITY = 0.75;
const BOTTOM_PADDING_PX = 32;

// Shown under an open section without tasks, in every language of the interface.
const NO_TASKS_TEXT = 'nessun task';

// The catalogue has no texts for spoken drag instructions, so the drag stays silent rather than
// speaking the library's English.
const SILENT: Announcements = {
  onDragStart: () => undefined,
  onDragOver: () => undefined,
  onDragEnd: () => undefined,
  onDragCancel: () => undefined,
};
const ACCESSIBILITY = { announcements: SILENT, screenReaderInstructions: { draggable: '' } };

/** Dragging past the ends is allowed vertically; rows never move sideways. */
const verticalOnly: Modifier = ({ transform }) => ({ ...transform, x: 0 });
const MODIFIERS = [verticalOnly];

/** What a row tells its owner; the same handlers for every row. */
export interface RowHandlers {
  onToggleSection: (title: string) => void;
  onAddTask: (sectionId: string) => void;
  onToggleTask: (taskId: string) => void;
  onEditTask: (taskId: string) => void;
  onSubmitEdit: (taskId: string, text: string) => void;
  onCancelEdit: (taskId: string) => void;
  onTaskMenu: (taskId: string) => void;
}

export interface TodoListProps {
  rows: readonly TodoRow[];
  editingId: string | null;
  guard: PressGuard;
  /** Called at the end of every drag with the order the rows now stand in. */
  onReorder: (order: FlatEntry[]) => void;
  /** The same handlers for every row; kept across changes so rows need not be drawn again. */
  handlers: RowHandlers;
}

/**
 * The rows of the to-do list in a scrolling column where tasks can be dragged into place. Only
 * the rows in view (and a few around them) are in the page, with the row being dragged, the one
 * being edited and the one holding the keyboard focus kept there wherever they are, so a list
 * of thousands of tasks costs what its visible part costs.
 */
export const TodoList = memo(function TodoList({
  rows,
  editingId,
  guard,
  onReorder,
  handlers,
}: TodoListProps) {
  const [activeKey, setActiveKey] = useState<string | null>(null);
  const settle = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(settle.current), []);

  const sensors = useSensors(
    useSensor(HoldPointerSensor, { delayMs: HOLD_TO_DRAG_MS, tolerancePx: HOLD_TOLERANCE_PX }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const droppedIntoPlace = useCallback(() => {
    setActiveKey(null);
    clearTimeout(settle.current);
    settle.current = setTimeout(() => guard.dropped(), DROP_SETTLE_MS);
  }, [guard]);

  const onDragStart = useCallback(
    ({ active }: DragStartEvent) => {
      clearTimeout(settle.current);
      guard.dragStarted();
      setActiveKey(String(active.id));
    },
    [guard],
  );

  const onDragMove = useCallback(
    ({ activatorEvent, delta }: DragMoveEvent) => {
      const start = getEventCoordinates(activatorEvent) ?? { x: 0, y: 0 };
      guard.dragMovedTo({ x: start.x + delta.x, y: start.y + delta.y });
    },
    [guard],
  );

  // Every drag that started ends in a new order, even one that ends where it began.
  const onDragEnd = useCallback(
    ({ active, over }: DragEndEvent) => {
      const from = rows.findIndex((row) => row.key === active.id);
      const to = over ? rows.findIndex((row) => row.key === over.id) : from;
      if (from >= 0) onReorder(flatOrderOf(to >= 0 ? arrayMove([...rows], from, to) : rows));
      droppedIntoPlace();
    },
    [rows, onReorder, droppedIntoPlace],
  );

  const keys = useMemo(() => rows.map((row) => row.key), [rows]);
  return (
    <DndContext
      sensors={sensors}
      collisionDetection={closestCenter}
      modifiers={MODIFIERS}
      accessibility={ACCESSIBILITY}
      onDragStart={onDragStart}
      onDragMove={onDragMove}
      onDragEnd={onDragEnd}
      onDragCancel={droppedIntoPlace}
    >
      <SortableContext items={keys} strategy={verticalListSortingStrategy}>
        <VisibleRows rows={rows} activeKey={activeKey} editingId={editingId} handlers={handlers} />
      </SortableContext>
    </DndContext>
  );
});

interface VisibleRowsProps {
  rows: readonly TodoRow[];
  /** The row being dragged. */
  activeKey: string | null;
  editingId: string | null;
  handlers: RowHandlers;
}

/** The scrolling column with the rows in view; it alone draws again as the list scrolls. */
function VisibleRows({ rows, activeKey, editingId, handlers }: VisibleRowsProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const [focusedKey, setFocusedKey] = useState<string | null>(null);

  const pinned = useMemo(() => {
    const wanted = new Set([activeKey, editingId, focusedKey]);
    wanted.delete(null);
    if (wanted.size === 0) return [];
    const found: number[] = [];
    rows.forEach((row, index) => wanted.has(row.key) && found.push(index));
    return found;
  }, [rows, activeKey, editingId, focusedKey]);

  // The virtualizer's own functions keep their identity (the rows are handed `measureElement`);
  // this code is not compiled by the React Compiler, which the rule warns for.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: useCallback((index: number) => ESTIMATED_ROW_PX[rows[index]!.kind], [rows]),
    getItemKey: useCallback((index: number) => rows[index]!.key, [rows]),
    rangeExtractor: useMemo(() => withPinned(pinned), [pinned]),
    measureElement: layoutHeight,
    overscan: activeKey === null ? OVERSCAN_ROWS : DRAGGING_OVERSCAN_ROWS,
    paddingEnd: BOTTOM_PADDING_PX,
    // Before the column is laid out, as many rows as the window could hold are drawn, so the
    // first frame already shows the list.
    initialRect: { width: 0, height: globalThis.innerHeight ?? 0 },
  });

  // Rows that leave the view leave the page; the one with the keyboard focus stays.
  const onFocus = (event: FocusEvent<HTMLDivElement>) => {
    const row = (event.target as Element).closest('[data-row-key]');
    setFocusedKey(row?.getAttribute('data-row-key') ?? null);
  };
  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocusedKey(null);
  };

  return (
    <div
      ref={scroller}
      data-todo-scroll=""
      onFocus={onFocus}
      onBlur={onBlur}
      style={{
        flex: 1,
        minHeight: 0,
        overflowY: 'auto',
        overflowAnchor: 'none',
        padding: '0 20px',
      }}
    >
      {/* The scroll bar stays at the window's edge; the rows keep a readable width. */}
      <div
        role="list"
        style={{ ...LIST_COLUMN, position: 'relative', height: virtualizer.getTotalSize() }}
      >
        {virtualizer.getVirtualItems().map(({ index, start }) => {
          const row = rows[index]!;
          const editing = row.kind === 'task' && row.task.id === editingId;
          return (
            <SortableRow
              key={row.key}
              row={row}
              index={index}
              count={rows.length}
              top={start}
              measure={virtualizer.measureElement}
              draggable={row.kind === 'task' && !editing}
              dimmed={activeKey !== null && activeKey !== row.key}
              editing={editing}
              handlers={handlers}
            />
          );
        })}
      </div>
    </div>
  );
}

interface SortableRowProps {
  row: TodoRow;
  index: number;
  /** How many rows the whole list has, for assistive technology. */
  count: number;
  /** Where the row starts in the column. */
  top: number;
  /** Tells the column how tall the row turned out. */
  measure: (node: HTMLElement | null) => void;
  /** Only tasks that are not being edited can be picked up; other rows just move aside. */
  draggable: boolean;
  /** Another row is being dragged. */
  dimmed: boolean;
  editing: boolean;
  handlers: RowHandlers;
}

const SortableRow = memo(function SortableRow({
  row,
  index,
  count,
  top,
  measure,
  draggable,
  dimmed,
  editing,
  handlers,
}: SortableRowProps) {
  const { listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } =
    useSortable({
      id: row.key,
      disabled: { draggable: !draggable, droppable: false },
      transition: { duration: DROP_SETTLE_MS, easing: 'ease' },
    });
  const scaled =
    transform && isDragging
      ? { ...transform, scaleX: DRAGGED_SCALE, scaleY: DRAGGED_SCALE }
      : transform;
  const ref = useCallback(
    (node: HTMLDivElement | null) => {
      setNodeRef(node);
      setActivatorNodeRef(node);
      measure(node);
    },
    [setNodeRef, setActivatorNodeRef, measure],
  );
  return (
    <div
      ref={ref}
      role="listitem"
      aria-posinset={index + 1}
      aria-setsize={count}
      data-index={index}
      data-row-key={row.key}
      data-row-kind={row.kind}
      data-dragging={isDragging ? '' : undefined}
      // A task row is itself the handle: held with the pointer, or picked up with Space.
      tabIndex={draggable ? 0 : undefined}
      {...(draggable ? listeners : undefined)}
      style={{
        position: 'absolute',
        top,
        left: 0,
        right: 0,
        zIndex: isDragging ? 1 : undefined,
        transform: CSS.Transform.toString(scaled),
        transition,
        opacity: dimmed ? OTHERS_OPACITY : 1,
        outlineOffset: 2,
      }}
    >
      <RowContent row={row} editing={editing} handlers={handlers} />
    </div>
  );
});

interface RowContentProps {
  row: TodoRow;
  editing: boolean;
  handlers: RowHandlers;
}

/** What a row shows; drawn again only when its row, its editing state or its handlers change. */
const RowContent = memo(function RowContent({ row, editing, handlers }: RowContentProps) {
  const palette = useTheme();
  if (row.kind === 'header') {
    return (
      <SectionHeader row={row} onToggle={handlers.onToggleSection} onAdd={handlers.onAddTask} />
    );
  }
  if (row.kind === 'empty') {
    return (
      <div
        style={{ padding: '10px 0', fontFamily: FONTS.mono, fontSize: 12, color: palette.faint }}
      >
        {NO_TASKS_TEXT}
      </div>
    );
  }
  return (
    <TaskRow
      task={row.task}
      last={row.last}
      editing={editing}
      onToggle={handlers.onToggleTask}
      onEdit={handlers.onEditTask}
      onSubmitEdit={handlers.onSubmitEdit}
      onCancelEdit={handlers.onCancelEdit}
      onMenu={handlers.onTaskMenu}
    />
  );
});
