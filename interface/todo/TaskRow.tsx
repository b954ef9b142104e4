import { Check, Ellipsis } from 'lucide-react';
import { memo, useEffect, useId, useRef } from 'react';
import { t } from '../foundation/text';
import { useTheme } from '../foundation/theme';
import { playBounce } from './checkBounce';
import { InlineTaskEditor } from './InlineTaskEditor';
import { displayText } from './taskText';
import type { TaskNode } from './todoDoc';

export interface TaskRowProps {
  task: TaskNode;
  /** The last task of its section has no rule under it. */
  last: boolean;
  editing: boolean;
  onToggle: (taskId: string) => void;
  onEdit: (taskId: string) => void;
  onSubmitEdit: (taskId: string, text: string) => void;
  onCancelEdit: (taskId: string) => void;
  onMenu: (taskId: string) => void;
}

/** The task text grows with the user's text size, up to 1.6 times. */
const TEXT_SIZE = 'clamp(17px, 1.0625rem, 27.2px)';
const LINE_HEIGHT = 22 / 17;

const plainButton = {
  border: 'none',
  background: 'transparent',
  cursor: 'pointer',
  font: 'inherit',
  color: 'inherit',
} as const;

/** One task: its check box, its text (or the editor in its place) and its menu button. */
export const TaskRow = memo(function TaskRow({
  task,
  last,
  editing,
  onToggle,
  onEdit,
  onSubmitEdit,
  onCancelEdit,
  onMenu,
}: TaskRowProps) {
  const palette = useTheme();
  const box = useRef<HTMLSpanElement>(null);
  const textButton = useRef<HTMLButtonElement>(null);
  const refocus = useRef(false);
  const textId = useId();
  const text = displayText(task);
  const { checked } = task;

  // An edit ended from the keyboard leaves the focus on the text it edited.
  useEffect(() => {
    if (editing || !refocus.current) return;
    refocus.current = false;
    textButton.current?.focus();
  }, [editing]);

  return (
    <div
      data-task-row=""
      style={{
        display: 'flex',
        alignItems: 'center',
        padding: '10px 0',
        paddingLeft: task.indent === '' ? 0 : 26,
        borderBottom: last ? 'none' : `1px solid ${palette.rule}`,
        fontSize: TEXT_SIZE,
        lineHeight: LINE_HEIGHT,
      }}
    >
      <button
        type="button"
        role="checkbox"
        aria-checked={checked}
        aria-label={text || t('todo.emptyTask')}
        onClick={() => {
          playBounce(box.current);
          onToggle(task.id);
        }}
        // Presses count up to 10 beyond the box.
        style={{ ...plainButton, display: 'flex', padding: 10, margin: -10, flexShrink: 0 }}
      >
        <span
          ref={box}
          style={{
            width: 22,
            height: 22,
            boxSizing: 'border-box',
            borderRadius: 7,
            border: `1.5px solid ${checked ? palette.accent : palette.faint}`,
            background: checked ? palette.accent : 'transparent',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          {checked ? (
            <Check size={15} strokeWidth={3} color={palette.background} aria-hidden />
          ) : null}
        </span>
      </button>
      <div style={{ flex: 1, minWidth: 0, marginLeft: 11 }}>
        {editing ? (
          <InlineTaskEditor
            initialText={text}
            onSubmit={(value) => onSubmitEdit(task.id, value)}
            onCancel={() => onCancelEdit(task.id)}
            onKeyboardEnd={() => {
              refocus.current = true;
            }}
          />
        ) : (
          <button
            ref={textButton}
            id={textId}
            type="button"
            onClick={() => onEdit(task.id)}
            // Presses count up to 4 beyond the text.
            style={{
              ...plainButton,
              display: 'block',
              width: 'calc(100% + 8px)',
              padding: 4,
              margin: -4,
              textAlign: 'left',
              whiteSpace: 'pre-wrap',
              overflowWrap: 'anywhere',
              color: checked ? palette.done : palette.ink,
              textDecoration: checked ? 'line-through' : 'none',
            }}
          >
            {text || (
              <span style={{ fontStyle: 'italic', color: palette.faint }}>
                {t('todo.emptyTask')}
              </span>
            )}
          </button>
        )}
      </div>
      <button
        type="button"
        aria-label={t('todo.moreActions')}
        aria-describedby={editing ? undefined : textId}
        onClick={() => onMenu(task.id)}
        style={{ ...plainButton, display: 'flex', padding: 8, margin: '-8px -8px -8px 4px' }}
      >
        <Ellipsis size={16} color={palette.subtle} aria-hidden />
      </button>
    </div>
  );
});
