import { useLayoutEffect, useRef, useState } from 'react';
import { t } from '../foundation/text';
import { useTheme } from '../foundation/theme';

export interface InlineTaskEditorProps {
  /** The task's text as shown, line breaks included. */
  initialText: string;
  /** A changed, non-empty text, trimmed. */
  onSubmit: (text: string) => void;
  onCancel: () => void;
  /** Told when the edit ends from the keyboard, so the row can take the focus back. */
  onKeyboardEnd?: () => void;
}

/** The task text as trimmed for storing, or null when the edit changes nothing. */
export function committedText(value: string, initialText: string): string | null {
  const trimmed = value.trim();
  return trimmed === '' || trimmed === initialText ? null : trimmed;
}

/**
 * A text field in place of a task's text. Enter writes a line break. Leaving the field (or
 * Ctrl+Enter) commits, Escape cancels, and whichever comes first is the only one that counts.
 */
export function InlineTaskEditor({
  initialText,
  onSubmit,
  onCancel,
  onKeyboardEnd,
}: InlineTaskEditorProps) {
  const palette = useTheme();
  const field = useRef<HTMLTextAreaElement>(null);
  const [value, setValue] = useState(initialText);
  const ended = useRef(false);

  useLayoutEffect(() => {
    const element = field.current!;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
    // Taken away by its owner (a refresh, a cancel): a blur that follows must not commit.
    return () => {
      ended.current = true;
    };
  }, []);

  useLayoutEffect(() => {
    const element = field.current!;
    element.style.height = 'auto';
    element.style.height = `${element.scrollHeight}px`;
  }, [value]);

  const end = (commit: boolean) => {
    if (ended.current) return;
    ended.current = true;
    const text = commit ? committedText(field.current?.value ?? value, initialText) : null;
    if (text === null) onCancel();
    else onSubmit(text);
  };

  return (
    <textarea
      ref={field}
      value={value}
      rows={1}
      aria-label={t('todo.taskLabel')}
      onChange={(event) => setValue(event.target.value)}
      onBlur={() => end(true)}
      onKeyDown={(event) => {
        const escape = event.key === 'Escape';
        const submit = event.key === 'Enter' && (event.ctrlKey || event.metaKey);
        if (!escape && !submit) return;
        event.preventDefault();
        event.stopPropagation();
        onKeyboardEnd?.();
        end(submit);
      }}
      style={{
        display: 'block',
        width: '100%',
        boxSizing: 'border-box',
        margin: '-5px 0',
        padding: '4px 8px',
        border: `1px solid ${palette.accent}`,
        borderRadius: 8,
        background: palette.field,
        color: palette.ink,
        fontFamily: 'inherit',
        fontSize: 'inherit',
        lineHeight: 'inherit',
        resize: 'none',
        overflow: 'hidden',
      }}
    />
  );
}
