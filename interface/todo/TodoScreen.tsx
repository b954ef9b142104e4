import { useCallback, useEffect, useMemo, useState } from 'react';
import { AccountButton } from '../foundation/AccountButton';
import { BusyIndicator } from '../foundation/BusyIndicator';
import { Centered } from '../foundation/Centered';
import { confirmDestructive } from '../foundation/dialogs';
import { FONTS } from '../foundation/fonts';
import { readableColumn } from '../foundation/readableColumn';
import { dialogOpen as anyDialogOpen, shortcutOf } from '../foundation/shortcuts';
import type { TodoScreenProps } from '../foundation/screens';
import { t } from '../foundation/text';
import { useTheme } from '../foundation/theme';
import { SyncBadge } from '../sync/SyncBadge';
import { useCollapsedSections } from './collapsedSections';
import { ErrorState } from '../foundation/ErrorState';
import { applyFlatOrder, type FlatEntry } from './flatOrder';
import { usePersonalSpaceContext } from './PersonalSpaceProvider';
import { PressGuard } from './pressGuard';
import { PullToRefresh } from './PullToRefresh';
import { RefreshIndicator } from './RefreshIndicator';
import { TaskEditorModal } from './TaskEditorModal';
import { TaskMenuModal } from './TaskMenuModal';
import { displayText } from './taskText';
import { findTask } from './todoDoc';
import {
  addTask,
  completeTask,
  completedSectionTitle,
  deleteTask,
  moveTaskToSection,
  setTaskText,
} from './todoEdits';
import { TodoList, type RowHandlers } from './TodoList';
import { todoRows, type TodoRow } from './todoRows';
import type { TodoDoc } from './todoDoc';
import { useTodoDoc } from './useTodoDoc';

/**
 * The section a new task from the keyboard goes into: the one holding the focused row, else the
 * first one shown.
 */
function sectionForNewTask(rows: readonly TodoRow[]): string | null {
  const focused = document.activeElement?.closest?.('[data-row-key]');
  const key = focused?.getAttribute('data-row-key');
  const row = rows.find((candidate) => candidate.key === key) ?? rows[0];
  return row?.sectionId ?? null;
}

/** The user-timing mark set when the to-do list is first on screen. */
export const LIST_SHOWN_MARK = 'tarn:todo-list-shown';

function markListShown(): void {
  if (performance.getEntriesByName(LIST_SHOWN_MARK).length === 0) {
    performance.mark(LIST_SHOWN_MARK);
  }
}

interface ShownRows {
  doc: TodoDoc | null;
  collapsed: ReadonlySet<string>;
  rows: readonly TodoRow[];
}

/**
 * The rows for the shown document, rebuilt when it or the collapsed set changes; a row that
 * reads as before keeps its record, so only the rows that changed are drawn again.
 */
function useTodoRows(doc: TodoDoc | null, collapsed: ReadonlySet<string>): readonly TodoRow[] {
  const [shown, setShown] = useState<ShownRows>({ doc: null, collapsed, rows: [] });
  if (shown.doc === doc && shown.collapsed === collapsed) return shown.rows;
  const rows = doc ? todoRows(doc, collapsed, shown.rows) : [];
  setShown({ doc, collapsed, rows });
  return rows;
}

/** The to-do list: its sections and tasks, the dialogs that change them, and its sync state. */
export function TodoScreen({ visible = true }: Partial<TodoScreenProps>) {
  const palette = useTheme();
  const space = usePersonalSpaceContext();
  const [adding, setAdding] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  /** The task whose menu is open. */
  const [menu, setMenu] = useState<string | null>(null);
  const [guard] = useState(() => new PressGuard());

  const todo = useTodoDoc({
    documentId: space.todoDocId,
    enabled: space.status === 'ready',
    visible,
    // Changes from the server wait while the user is in the middle of something.
    busy: adding !== null || editing !== null || menu !== null,
    onDocumentGone: space.todoDocumentGone,
  });
  const { doc, mutate, refresh, refreshing } = todo;
  const { collapsed, toggle } = useCollapsedSections();
  const rows = useTodoRows(doc, collapsed);

  // One set of handlers for every row, kept while the document changes, so that only the rows
  // that changed are drawn again. Presses right after a drag that moved are swallowed by the
  // guard.
  const handlers = useMemo<RowHandlers>(
    () => ({
      onToggleTask: (taskId) =>
        guard.press(() =>
          mutate((shown) =>
            completeTask(shown, taskId, completedSectionTitle(shown, t('todo.completedSection'))),
          ),
        ),
      onEditTask: (taskId) => guard.press(() => setEditing(taskId)),
      onSubmitEdit: (taskId, text) => {
        setEditing((current) => (current === taskId ? null : current));
        mutate((shown) => setTaskText(shown, taskId, text));
      },
      onCancelEdit: (taskId) => setEditing((current) => (current === taskId ? null : current)),
      onTaskMenu: (taskId) => guard.press(() => setMenu(taskId)),
      onToggleSection: (title) => guard.press(() => toggle(title)),
      onAddTask: (sectionId) => guard.press(() => setAdding(sectionId)),
    }),
    [guard, mutate, toggle],
  );
  const onReorder = useCallback(
    (order: FlatEntry[]) => mutate((shown) => applyFlatOrder(shown, order)),
    [mutate],
  );

  const pullToRefresh = useCallback(() => {
    if (refreshing) return;
    // A refresh discards the edit in progress.
    setEditing(null);
    void refresh();
  }, [refreshing, refresh]);

  // Marks the first frame with the list in it, for start-up measurements (see bench/).
  const shown = doc !== null;
  useEffect(() => {
    if (!shown) return;
    if (typeof requestAnimationFrame !== 'function') return markListShown();
    const frame = requestAnimationFrame(markListShown);
    return () => cancelAnimationFrame(frame);
  }, [shown]);

  // F5 or Ctrl+R refreshes, the keyboard's way to pull the list down; Ctrl+N adds a task.
  const dialogOpen = adding !== null || menu !== null;
  useEffect(() => {
    if (!visible || dialogOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || anyDialogOpen()) return;
      const shortcut = shortcutOf(event);
      if (shortcut === 'refresh') pullToRefresh();
      else if (shortcut === 'new') {
        const sectionId = sectionForNewTask(rows);
        if (sectionId !== null) setAdding(sectionId);
      } else return;
      event.preventDefault();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [visible, dialogOpen, pullToRefresh, rows]);

  const menuFound = menu !== null && doc ? findTask(doc, menu) : undefined;
  const menuTask = menuFound?.task ?? null;
  const closeMenu = () => setMenu(null);
  // A task that left the list takes its menu or its editor with it, so nothing stays busy.
  if (menu && !menuTask) setMenu(null);
  if (editing !== null && doc && !findTask(doc, editing)) setEditing(null);

  return (
    <div
      style={{
        flex: 1,
        minHeight: 0,
        display: 'flex',
        flexDirection: 'column',
        background: palette.background,
        color: palette.ink,
      }}
    >
      <header
        style={{
          ...readableColumn(20),
          display: 'flex',
          alignItems: 'center',
          gap: 12,
          padding: '10px 20px 2px',
          flexShrink: 0,
        }}
      >
        <h1
          style={{
            flex: 1,
            minWidth: 0,
            margin: 0,
            fontFamily: FONTS.display,
            fontSize: 22,
            fontWeight: 700,
            overflow: 'hidden',
            textOverflow: 'ellipsis',
            whiteSpace: 'nowrap',
          }}
        >
          {todo.title}
        </h1>
        <RefreshIndicator active={refreshing} />
        <SyncBadge status={todo.status} error={todo.error} />
        <AccountButton />
      </header>
      {space.status === 'error' ? (
        <ErrorState message={space.error} onRetry={space.retry} />
      ) : !doc && todo.status === 'error' ? (
        <ErrorState message={todo.error} onRetry={() => void refresh()} />
      ) : !doc ? (
        <Centered>
          <BusyIndicator size="large" color={palette.accent} label={t('sync.loading')} />
        </Centered>
      ) : (
        <PullToRefresh refreshing={refreshing} onRefresh={pullToRefresh}>
          <TodoList
            rows={rows}
            editingId={editing}
            guard={guard}
            onReorder={onReorder}
            handlers={handlers}
          />
        </PullToRefresh>
      )}
      <TaskEditorModal
        visible={adding !== null}
        title={t('todo.newTask')}
        initialText=""
        submitLabel={t('common.add')}
        onSubmit={(text) => {
          if (adding !== null) mutate((shown) => addTask(shown, adding, text));
        }}
        onClose={() => setAdding(null)}
      />
      <TaskMenuModal
        task={menuTask}
        sections={doc?.sections ?? []}
        sectionId={menuFound ? doc!.sections[menuFound.sectionIndex]!.id : null}
        onEdit={() => {
          closeMenu();
          if (menu) setEditing(menu);
        }}
        onMove={(sectionId) => {
          closeMenu();
          if (menu) mutate((shown) => moveTaskToSection(shown, menu, sectionId));
        }}
        onDelete={() => {
          closeMenu();
          if (!menuTask) return;
          const taskId = menuTask.id;
          confirmDestructive({
            title: t('todo.deleteTitle'),
            message: displayText(menuTask) || t('common.empty'),
            confirmLabel: t('common.delete'),
            cancelLabel: t('common.cancel'),
            onConfirm: () => mutate((shown) => deleteTask(shown, taskId)),
          });
        }}
        onClose={closeMenu}
      />
    </div>
  );
}
