import { useImperativeHandle, useLayoutEffect, useRef, type CSSProperties, type Ref } from 'react';
import type { Selection } from '../format/spanStyle';
import type { InlineInputHandle } from './InlineInput';

export interface PlainInputProps {
  value: string;
  style: CSSProperties;
  placeholder?: string;
  placeholderTextColor?: string;
  autoCorrect?: boolean;
  accessibilityLabel?: string;
  onChangeText: (text: string, selection: Selection) => void;
  onKeyPress?: (key: 'Backspace') => boolean | void;
  onSelectionChange?: (selection: Selection) => void;
  /** A selection to put in the field; applied once per object given. */
  selection?: Selection | null;
  onFocus?: () => void;
  ref?: Ref<InlineInputHandle>;
}

/** A multi-line field for Markdown as it is written, growing with its text. */
export function PlainInput({
  value,
  style,
  placeholder,
  autoCorrect = true,
  accessibilityLabel,
  onChangeText,
  onKeyPress,
  onSelectionChange,
  selection = null,
  onFocus,
  ref,
}: PlainInputProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  const applied = useRef<Selection | null>(null);
  const last = useRef<Selection>({ start: 0, end: 0 });

  useImperativeHandle(ref, () => ({
    focus: () => field.current?.focus(),
    blur: () => field.current?.blur(),
  }));

  useLayoutEffect(() => {
    const element = field.current!;
    element.style.height = 'auto';
    element.style.height = `${element.scrollHeight}px`;
  }, [value]);

  useLayoutEffect(() => {
    if (!selection || selection === applied.current) return;
    applied.current = selection;
    last.current = selection;
    const element = field.current!;
    if (element.ownerDocument.activeElement === element) {
      element.setSelectionRange(selection.start, selection.end);
    }
  });

  const current = (): Selection => {
    const element = field.current!;
    return { start: element.selectionStart, end: element.selectionEnd };
  };

  return (
    <textarea
      ref={field}
      value={value}
      rows={1}
      placeholder={placeholder}
      aria-label={accessibilityLabel}
      spellCheck={autoCorrect}
      autoCapitalize={autoCorrect ? 'sentences' : 'off'}
      autoCorrect={autoCorrect ? 'on' : 'off'}
      onChange={(event) => {
        last.current = current();
        onChangeText(event.target.value, last.current);
      }}
      onSelect={() => {
        const moved = current();
        if (moved.start === last.current.start && moved.end === last.current.end) return;
        last.current = moved;
        onSelectionChange?.(moved);
      }}
      onKeyDown={(event) => {
        if (event.key !== 'Backspace' || !onKeyPress) return;
        const { start, end } = current();
        if (start !== last.current.start || end !== last.current.end) {
          last.current = { start, end };
          onSelectionChange?.(last.current);
        }
        if (onKeyPress('Backspace')) event.preventDefault();
      }}
      onFocus={() => {
        field.current!.setSelectionRange(last.current.start, last.current.end);
        onFocus?.();
      }}
      style={{
        ...style,
        display: 'block',
        width: '100%',
        boxSizing: 'border-box',
        margin: 0,
        padding: 0,
        border: 'none',
        outline: 'none',
        background: 'transparent',
        resize: 'none',
        overflow: 'hidden',
        minHeight: style.lineHeight,
      }}
    />
  );
}
