import { useId, useLayoutEffect, useRef, useState } from 'react';
import { cardPanel } from '../foundation/cardPanelStyle';
import { FONTS } from '../foundation/fonts';
import { t } from '../foundation/text';
import { useTheme } from '../foundation/theme';
import { DialogLayer } from '../foundation/DialogLayer';

export interface TaskEditorModalProps {
  visible: boolean;
  title: string;
  initialText: string;
  submitLabel: string;
  /** Gets the trimmed text; the dialog closes right after. */
  onSubmit: (text: string) => void;
  onClose: () => void;
}

// The cancel button reads the same in every language of the interface.
const CANCEL_TEXT = 'Annulla';
const FIELD_MIN_PX = 50;
const FIELD_MAX_PX = 140;

/** A dialog near the top of the window for writing the text of a new task. */
export function TaskEditorModal(props: TaskEditorModalProps) {
  // Mounted afresh each time it opens, so the field starts again from the initial text.
  return props.visible ? <TaskEditorSheet {...props} /> : null;
}

function TaskEditorSheet({
  title,
  initialText,
  submitLabel,
  onSubmit,
  onClose,
}: TaskEditorModalProps) {
  const palette = useTheme();
  const titleId = useId();
  const field = useRef<HTMLTextAreaElement>(null);
  const [text, setText] = useState(initialText);
  const trimmed = text.trim();

  // The field grows with its text between its two limits.
  useLayoutEffect(() => {
    const element = field.current;
    if (!element) return;
    element.style.height = 'auto';
    element.style.height = `${Math.min(FIELD_MAX_PX, Math.max(FIELD_MIN_PX, element.scrollHeight))}px`;
  }, [text]);

  const submit = () => {
    if (trimmed === '') return;
    onSubmit(trimmed);
    onClose();
  };

  return (
    <DialogLayer
      onClose={onClose}
      labelledBy={titleId}
      initialFocus={field}
      panelStyle={cardPanel(palette, 110, 560)}
    >
      <div aria-hidden style={{ fontFamily: FONTS.mono, fontSize: 12, color: palette.subtle }}>
        - [ ]
      </div>
      <h2
        id={titleId}
        style={{
          margin: '4px 0 12px',
          fontFamily: FONTS.display,
          fontSize: 19,
          fontWeight: 700,
          color: palette.ink,
        }}
      >
        {title}
      </h2>
      <textarea
        ref={field}
        value={text}
        rows={2}
        placeholder={t('todo.taskPlaceholder')}
        aria-label={t('todo.taskLabel')}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          // Enter submits; Shift+Enter writes a line break. A composition in progress keeps its Enter.
          if (event.key !== 'Enter' || event.shiftKey || event.nativeEvent.isComposing) return;
          event.preventDefault();
          submit();
        }}
        style={{
          display: 'block',
          width: '100%',
          boxSizing: 'border-box',
          minHeight: FIELD_MIN_PX,
          maxHeight: FIELD_MAX_PX,
          padding: '8px 10px',
          border: `1px solid ${palette.rule}`,
          borderRadius: 8,
          background: palette.field,
          color: palette.ink,
          fontSize: 16,
          lineHeight: '22px',
          fontFamily: 'inherit',
          resize: 'none',
        }}
      />
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 20, marginTop: 16 }}>
        <button type="button" onClick={onClose} style={actionStyle(palette.subtle)}>
          {CANCEL_TEXT}
        </button>
        <button
          type="button"
          onClick={submit}
          disabled={trimmed === ''}
          style={actionStyle(trimmed === '' ? palette.faint : palette.accent)}
        >
          {submitLabel}
        </button>
      </div>
    </DialogLayer>
  );
}

function actionStyle(color: string) {
  return {
    border: 'none',
    background: 'transparent',
    padding: 6,
    fontFamily: FONTS.displayMedium,
    fontSize: 15,
    color,
    cursor: 'pointer',
  } as const;
}
