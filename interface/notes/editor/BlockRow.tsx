import { Square, SquareCheck } from 'lucide-react';
import { memo, useLayoutEffect, useMemo, useRef, type CSSProperties } from 'react';
import { t } from '../../foundation/text';
import { useTheme, type Palette } from '../../foundation/theme';
import type { Block } from '../format/block';
import { parseInline } from '../format/parseInline';
import { parseMarkdown } from '../format/parseMarkdown';
import { textOf } from '../format/span';
import type { Selection } from '../format/spanStyle';
import { blockText, codeBox, LIST_INDENT, quoteRule, SPACE_ABOVE } from './blockStyle';
import { blockSpans } from './editorState';
import { InlineInput, type InlineInputHandle } from './InlineInput';
import { InlineText } from './InlineText';
import { MarkdownView } from './MarkdownView';
import type { NoteEditorModel } from './noteEditorModel';
import { PlainInput } from './PlainInput';
import { readSelection } from './visibleText';

/** Marks the inputs of the body, so that the editor's keys reach only them. */
export const BLOCK_INPUT_ATTRIBUTE = 'data-block-input';

export interface BlockRowProps {
  block: Block;
  /** The number of a numbered item. */
  number: number | null;
  focused: boolean;
  /** The only block of an empty note shows the body's placeholder. */
  placeholder: boolean;
  /** For the focused block only: the selection to put in its input, once. */
  forcedSelection: Selection | null;
  /** For the focused block only: goes up when its input is to take the keyboard focus. */
  focusRequest: number;
  model: NoteEditorModel;
}

/** One block of the note: formatted, or as an input while it has the focus. */
export const BlockRow = memo(function BlockRow(props: BlockRowProps) {
  const { block, number, model } = props;
  const palette = useTheme();
  const depth = block.type === 'list' ? block.depth : 0;
  return (
    <div
      data-block-id={block.id}
      data-block-type={block.type}
      style={{
        paddingTop: SPACE_ABOVE[block.type],
        paddingLeft: depth * LIST_INDENT,
        display: block.type === 'list' ? 'flex' : 'block',
        alignItems: 'flex-start',
        gap: 8,
      }}
    >
      {block.type === 'list' ? (
        <ListPrefix block={block} number={number} model={model} palette={palette} />
      ) : null}
      <div style={{ flex: 1, minWidth: 0, ...frame(block, palette) }}>
        <BlockContent {...props} palette={palette} />
      </div>
    </div>
  );
});

function frame(block: Block, palette: Palette): CSSProperties {
  if (block.type === 'quote') return quoteRule(palette);
  if (block.type === 'code') return codeBox(palette);
  return {};
}

function ListPrefix({
  block,
  number,
  model,
  palette,
}: {
  block: Extract<Block, { type: 'list' }>;
  number: number | null;
  model: NoteEditorModel;
  palette: Palette;
}) {
  const prefix: CSSProperties = {
    flexShrink: 0,
    minWidth: 14,
    height: 23,
    display: 'inline-flex',
    alignItems: 'center',
    fontSize: 15,
    color: palette.subtle,
  };
  if (block.checked === null) {
    return <span style={prefix}>{block.ordered ? `${number ?? 1}.` : '•'}</span>;
  }
  const Box = block.checked ? SquareCheck : Square;
  const spans = blockSpans(block);
  const label = (spans ? textOf(spans) : block.text).trim() || t('editor.taskItem');
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={block.checked}
      aria-label={label}
      // The block being edited keeps the keyboard focus.
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => model.toggleTask(block.id)}
      style={{
        ...prefix,
        border: 'none',
        background: 'transparent',
        padding: 0,
        cursor: 'pointer',
      }}
    >
      <Box size={17} aria-hidden color={block.checked ? palette.done : palette.subtle} />
    </button>
  );
}

function BlockContent({
  block,
  focused,
  placeholder,
  forcedSelection,
  focusRequest,
  model,
  palette,
}: BlockRowProps & { palette: Palette }) {
  const input = useRef<InlineInputHandle>(null);
  const shown = useRef<HTMLDivElement>(null);
  const spans = useMemo(() => (focused ? blockSpans(block) : null), [focused, block]);
  const rich = spans !== null;
  const text = blockText(block, palette);

  // The input takes the keyboard focus when its block gets the focus, changes type or is asked to.
  useLayoutEffect(() => {
    if (focused) input.current?.focus();
  }, [focused, rich, block.type, focusRequest]);

  if (block.type === 'rule') {
    return <hr style={{ margin: 0, border: 'none', borderTop: `1px solid ${palette.rule}` }} />;
  }

  if (focused) {
    const plainText = block.type === 'code' || block.type === 'raw';
    const common = {
      ref: input,
      style: text,
      placeholder: placeholder ? t('editor.bodyPlaceholder') : undefined,
      placeholderTextColor: palette.faint,
      autoCorrect: !plainText,
      accessibilityLabel: t('editor.bodyLabel'),
      onChangeText: model.changeText,
      onKeyPress: model.backspace,
      onSelectionChange: model.changeSelection,
      selection: forcedSelection,
    };
    const field = spans ? (
      <InlineInput {...common} spans={spans} theme={palette} />
    ) : (
      <PlainInput {...common} value={block.text} />
    );
    return (
      <div
        {...{ [BLOCK_INPUT_ATTRIBUTE]: '' }}
        style={block.type === 'raw' ? codeBox(palette) : undefined}
      >
        {field}
      </div>
    );
  }

  // A press puts the caret where it was pressed when the shown text is the text being edited;
  // anywhere else, at the end.
  const focus = () => {
    const offsetsMatch = block.type === 'code' || blockSpans(block) !== null;
    const selected = offsetsMatch && shown.current ? readSelection(shown.current) : null;
    model.focus(block.id, selected ?? undefined);
  };
  return (
    <div
      ref={shown}
      onClick={focus}
      style={{ ...text, whiteSpace: 'pre-wrap', overflowWrap: 'anywhere', cursor: 'text' }}
    >
      <ShownText block={block} placeholder={placeholder} palette={palette} />
    </div>
  );
}

function ShownText({
  block,
  placeholder,
  palette,
}: {
  block: Block;
  placeholder: boolean;
  palette: Palette;
}) {
  const nodes = useMemo(
    () => (block.type === 'code' || block.type === 'raw' ? null : parseInline(block.text)),
    [block],
  );
  const display = useMemo(() => (block.type === 'raw' ? parseMarkdown(block.text) : null), [block]);
  if (block.type === 'code') return <>{block.text || ' '}</>;
  if (display) return display.length > 0 ? <MarkdownView blocks={display} /> : <>{block.text}</>;
  if (placeholder)
    return <span style={{ color: palette.faint }}>{t('editor.bodyPlaceholder')}</span>;
  // An empty block keeps the height of one line.
  if (!nodes || nodes.length === 0) return <> </>;
  const content = <InlineText nodes={nodes} />;
  return block.type === 'heading' ? (
    <span role="heading" aria-level={block.level}>
      {content}
    </span>
  ) : (
    content
  );
}
