import {
  DndContext,
  KeyboardSensor,
  closestCenter,
  useSensor,
  useSensors,
  type Announcements,
  type DragEndEvent,
  type DragMoveEvent,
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
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { FONTS } from '../foundation/fonts';
import { readableColumn } from '../foundation/readableColumn';
import { useTheme } from '../foundation/theme';
import type { FlatEntry } from './flatOrder';
import { HoldPointerSensor } from './holdPointerSensor';
import type { PressGuard } from './pressGuard';
import { SectionHeader } from './SectionHeader';
import { TaskRow } from './TaskRow';
import { flatOrderOf, type TodoRow } from './todoRows';

const LIST_COLUMN = readableColumn();

/** A row must be held this long before it can be dragged. */
export const HOLD_TO_DRAG_MS = 100;
/** How far a held pointer may wander before the hold is given up. */
const HOLD_TOLERANCE_PX = 6;
/** How long a dropped row takes to slide into its place. */
export const DROP_SETTLE_MS = 200;
const DRAGGED_SCALE = 1.02;
const OTHERS_OPACITY = 0.75;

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

export interface TodoListProps {
  rows: readonly TodoRow[];
  editingId: string | null;
  guard: PressGuard;
  /** Called at the end of every drag with the order the rows now stand in. */
  onReorder: (order: FlatEntry[]) => void;
  onToggleSection: (title: string) => void;
  onAddTask: (sectionId: string) => void;
  onToggleTask: (taskId: string) => void;
  onEditTask: (taskId: string) => void;
  onSubmitEdit: (taskId: string, text: string) => void;
  onCancelEdit: (taskId: string) => void;
  onTaskMenu: (taskId: string) => void;
}

/** The rows of the to-do list in a scrolling column where tasks can be dragged into place. */
export function TodoList(props: TodoListProps) {
  const { rows, editingId, guard, onReorder } = props;
  const [activeKey, setActiveKey] = useState<string | null>(null);
  const settle = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(settle.current), []);

  const sensors = useSensors(
    useSensor(HoldPointerSensor, { delayMs: HOLD_TO_DRAG_MS, tolerancePx: HOLD_TOLERANCE_PX }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const droppedIntoPlace = () => {
    setActiveKey(null);
    clearTimeout(settle.current);
    settle.current = setTimeout(() => guard.dropped(), DROP_SETTLE_MS);
  };

  const onDragMove = ({ activatorEvent, delta }: DragMoveEvent) => {
    const start = getEventCoordinates(activatorEvent) ?? { x: 0, y: 0 };
    guard.dragMovedTo({ x: start.x + delta.x, y: start.y + delta.y });
  };

  // Every drag that started ends in a new order, even one that ends where it began.
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const from = rows.findIndex((row) => row.key === active.id);
    const to = over ? rows.findIndex((row) => row.key === over.id) : from;
    if (from >= 0) onReorder(flatOrderOf(to >= 0 ? arrayMove([...rows], from, to) : rows));
    droppedIntoPlace();
  };

  const keys = rows.map((row) => row.key);
  return (
    <DndContext
      sensors={sensors}
      collisionDetection={closestCenter}
      modifiers={[verticalOnly]}
      accessibility={ACCESSIBILITY}
      onDragStart={({ active }) => {
        clearTimeout(settle.current);
        guard.dragStarted();
        setActiveKey(String(active.id));
      }}
      onDragMove={onDragMove}
      onDragEnd={onDragEnd}
      onDragCancel={droppedIntoPlace}
    >
      <SortableContext items={keys} strategy={verticalListSortingStrategy}>
        <div
          data-todo-scroll=""
          style={{ flex: 1, minHeight: 0, overflowY: 'auto', padding: '0 20px 32px' }}
        >
          {/* The scroll bar stays at the window's edge; the rows keep a readable width. */}
          <div role="list" style={LIST_COLUMN}>
            {rows.map((row) => (
              <SortableRow
                key={row.key}
                row={row}
                draggable={row.kind === 'task' && row.task.id !== editingId}
                dimmed={activeKey !== null && activeKey !== row.key}
              >
                <RowContent {...props} row={row} />
              </SortableRow>
            ))}
          </div>
        </div>
      </SortableContext>
    </DndContext>
  );
}

interface SortableRowProps {
  row: TodoRow;
  /** Only tasks that are not being edited can be picked up; other rows just move aside. */
  draggable: boolean;
  /** Another row is being dragged. */
  dimmed: boolean;
  children: ReactNode;
}

function SortableRow({ row, draggable, dimmed, children }: SortableRowProps) {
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
  return (
    <div
      ref={(node) => {
        setNodeRef(node);
        setActivatorNodeRef(node);
      }}
      role="listitem"
      data-row-kind={row.kind}
      data-dragging={isDragging ? '' : undefined}
      // A task row is itself the handle: held with the pointer, or picked up with Space.
      tabIndex={draggable ? 0 : undefined}
      {...(draggable ? listeners : undefined)}
      style={{
        position: 'relative',
        zIndex: isDragging ? 1 : undefined,
        transform: CSS.Transform.toString(scaled),
        transition,
        opacity: dimmed ? OTHERS_OPACITY : 1,
        outlineOffset: 2,
      }}
    >
      {children}
    </div>
  );
}

function RowContent({ row, editingId, ...handlers }: TodoListProps & { row: TodoRow }) {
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
      editing={row.task.id === editingId}
      onToggle={handlers.onToggleTask}
      onEdit={handlers.onEditTask}
      onSubmitEdit={handlers.onSubmitEdit}
      onCancelEdit={handlers.onCancelEdit}
      onMenu={handlers.onTaskMenu}
    />
  );
}
