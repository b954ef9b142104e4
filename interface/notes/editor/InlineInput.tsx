import {
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  type CSSProperties,
  type Ref,
} from 'react';
import { FONTS } from '../../foundation/fonts';
import type { Palette } from '../../foundation/theme';
import type { Span } from '../format/span';
import type { Selection } from '../format/spanStyle';
import {
  applySelection,
  readRuns,
  readSelection,
  readVisibleText,
  RUN_ATTRIBUTE,
} from './visibleText';

/** The rich input draws its own runs, so marks show as they will read. */
export const RICH_INPUT_SUPPORTED = true;

export interface InlineInputHandle {
  focus(): void;
  blur(): void;
}

export interface InlineInputProps {
  spans: readonly Span[];
  theme: Palette;
  /** Font, size, line height (also the least height), letter spacing, colour, alignment. */
  style: CSSProperties;
  placeholder?: string;
  placeholderTextColor?: string;
  autoCorrect?: boolean;
  accessibilityLabel?: string;
  /** The whole new visible text, with the selection after the change. */
  onChangeText: (text: string, selection: Selection) => void;
  /** Backspace, before the area handles it; true when the key was used and must go no further. */
  onKeyPress?: (key: 'Backspace') => boolean | void;
  onSelectionChange?: (selection: Selection) => void;
  /** A selection to put in the area; applied once per object given. */
  selection?: Selection | null;
  onFocus?: () => void;
  onBlur?: () => void;
  ref?: Ref<InlineInputHandle>;
}

function runStyle(span: Span, theme: Palette): Partial<CSSStyleDeclaration> {
  const { marks, href } = span;
  const decorations = [href !== null && 'underline', marks.includes('strike') && 'line-through'];
  return {
    fontWeight: marks.includes('strong') ? '700' : '',
    fontStyle: marks.includes('em') ? 'italic' : '',
    fontFamily: marks.includes('code') ? FONTS.mono : '',
    background: marks.includes('code') ? theme.field : '',
    color: href !== null ? theme.accent : '',
    textDecorationLine: decorations.filter(Boolean).join(' '),
  };
}

/** Draws each span as one styled run, its line feeds as line breaks. */
function drawRuns(root: HTMLElement, spans: readonly Span[], theme: Palette): void {
  const document = root.ownerDocument;
  const nodes: Node[] = [];
  for (const span of spans) {
    if (span.text === '') continue;
    const run = document.createElement('span');
    run.setAttribute(RUN_ATTRIBUTE, '');
    if (span.marks.length > 0) run.setAttribute('data-marks', span.marks.join(' '));
    if (span.href !== null) run.setAttribute('data-href', span.href);
    Object.assign(run.style, runStyle(span, theme));
    span.text.split('\n').forEach((line, index) => {
      if (index > 0) run.append(document.createElement('br'));
      if (line !== '') run.append(document.createTextNode(line));
    });
    nodes.push(run);
  }
  // An empty area, or one ending in a line feed, needs a last line break to show its last line.
  const text = spans.map((span) => span.text).join('');
  if (text === '' || text.endsWith('\n')) nodes.push(document.createElement('br'));
  root.replaceChildren(...nodes);
}

const keyOf = (spans: readonly Span[], theme: Palette) => `${theme.accent}${JSON.stringify(spans)}`;
const sameSelection = (a: Selection | null, b: Selection | null) =>
  a !== null && b !== null && a.start === b.start && a.end === b.end;

/**
 * An editable area that shows bold, italics, code and links as they will read, never their
 * Markdown. It reports its visible text; the editor turns that into block edits and hands back
 * the spans to show. Formatting of its own, pasted markup and dropped content never get in.
 */
export function InlineInput({
  spans,
  theme,
  style,
  placeholder,
  placeholderTextColor,
  autoCorrect = true,
  accessibilityLabel,
  onChangeText,
  onKeyPress,
  onSelectionChange,
  selection = null,
  onFocus,
  onBlur,
  ref,
}: InlineInputProps) {
  const area = useRef<HTMLDivElement>(null);
  /** What the area shows now, as the key of its spans. */
  const drawn = useRef<string | null>(null);
  const lastSelection = useRef<Selection>({ start: 0, end: 0 });
  const appliedSelection = useRef<Selection | null>(null);
  const composing = useRef(false);
  const redrawNext = useRef(false);
  const latest = useRef({ onChangeText, onSelectionChange });
  useLayoutEffect(() => {
    latest.current = { onChangeText, onSelectionChange };
  });

  useImperativeHandle(ref, () => ({
    focus: () => area.current?.focus({ preventScroll: false }),
    blur: () => area.current?.blur(),
  }));

  useLayoutEffect(() => {
    const root = area.current;
    if (!root || composing.current) return;
    const focused = root.ownerDocument.activeElement === root;
    const key = keyOf(spans, theme);
    const forced = selection !== appliedSelection.current ? selection : null;
    appliedSelection.current = selection;
    if (forced) lastSelection.current = forced;
    if (key !== drawn.current || redrawNext.current) {
      drawRuns(root, spans, theme);
      drawn.current = key;
      redrawNext.current = false;
      if (focused) applySelection(root, lastSelection.current);
    } else if (forced && focused) {
      applySelection(root, forced);
    }
  });

  // Selection changes are reported while the area has the keyboard focus.
  useEffect(() => {
    const root = area.current;
    if (!root) return;
    const document = root.ownerDocument;
    const moved = () => {
      if (composing.current || document.activeElement !== root) return;
      const current = readSelection(root);
      if (!current || sameSelection(current, lastSelection.current)) return;
      lastSelection.current = current;
      latest.current.onSelectionChange?.(current);
    };
    document.addEventListener('selectionchange', moved);
    return () => document.removeEventListener('selectionchange', moved);
  }, []);

  /** Reports a new visible text; what the area now shows is remembered, to redraw only on change. */
  const report = (text: string, after: Selection) => {
    const root = area.current!;
    const shown = readRuns(root);
    drawn.current = shown ? keyOf(shown, theme) : null;
    lastSelection.current = after;
    latest.current.onChangeText(text, after);
  };

  /** Puts `inserted` in place of the selection, as the editor will, and reports it. */
  const insert = (inserted: string) => {
    const root = area.current!;
    const text = readVisibleText(root);
    const { start, end } = readSelection(root) ?? lastSelection.current;
    const caret = start + inserted.length;
    lastSelection.current = { start: caret, end: caret };
    latest.current.onChangeText(text.slice(0, start) + inserted + text.slice(end), {
      start: caret,
      end: caret,
    });
  };

  const empty = spans.every((span) => span.text === '');
  return (
    <div style={{ position: 'relative' }}>
      {empty && placeholder ? (
        <span
          aria-hidden
          style={{
            ...style,
            position: 'absolute',
            inset: 0,
            color: placeholderTextColor ?? theme.faint,
            pointerEvents: 'none',
            whiteSpace: 'pre-wrap',
          }}
        >
          {placeholder}
        </span>
      ) : null}
      <div
        ref={area}
        role="textbox"
        aria-multiline="true"
        aria-label={accessibilityLabel}
        aria-placeholder={placeholder}
        contentEditable
        suppressContentEditableWarning
        spellCheck={autoCorrect}
        autoCapitalize={autoCorrect ? 'sentences' : 'off'}
        autoCorrect={autoCorrect ? 'on' : 'off'}
        style={{
          ...style,
          minHeight: style.lineHeight,
          whiteSpace: 'pre-wrap',
          overflowWrap: 'anywhere',
          outline: 'none',
          caretColor: theme.accent,
        }}
        onInput={() => {
          if (composing.current) return;
          const root = area.current!;
          report(readVisibleText(root), readSelection(root) ?? lastSelection.current);
        }}
        onCompositionStart={() => {
          composing.current = true;
        }}
        onCompositionEnd={() => {
          composing.current = false;
          redrawNext.current = true;
          const root = area.current!;
          report(readVisibleText(root), readSelection(root) ?? lastSelection.current);
        }}
        onKeyDown={(event) => {
          if (event.nativeEvent.isComposing) return;
          const key = event.key.toLowerCase();
          if ((event.ctrlKey || event.metaKey) && (key === 'b' || key === 'i' || key === 'u')) {
            event.preventDefault();
            return;
          }
          if (event.key === 'Enter') {
            event.preventDefault();
            insert('\n');
            return;
          }
          if (event.key === 'Backspace' && onKeyPress) {
            const current = readSelection(area.current!);
            if (current && !sameSelection(current, lastSelection.current)) {
              lastSelection.current = current;
              latest.current.onSelectionChange?.(current);
            }
            if (onKeyPress('Backspace')) event.preventDefault();
          }
        }}
        onBeforeInput={(event) => {
          const { inputType } = event.nativeEvent as InputEvent;
          if (inputType?.startsWith('format') || inputType === 'insertFromDrop') {
            event.preventDefault();
          } else if (inputType === 'insertParagraph' || inputType === 'insertLineBreak') {
            event.preventDefault();
            insert('\n');
          }
        }}
        onPaste={(event) => {
          event.preventDefault();
          const text = event.clipboardData.getData('text/plain').replace(/\r\n?/g, '\n');
          if (text !== '') insert(text);
        }}
        onDrop={(event) => {
          // Dropped markup never gets in; dropped text comes in as the plain text it is.
          event.preventDefault();
          const text = event.dataTransfer.getData('text/plain').replace(/\r\n?/g, '\n');
          if (text !== '') insert(text);
        }}
        onFocus={() => {
          applySelection(area.current!, lastSelection.current);
          onFocus?.();
        }}
        onBlur={() => onBlur?.()}
      />
    </div>
  );
}
