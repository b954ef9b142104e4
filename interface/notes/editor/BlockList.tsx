import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import { Fragment, memo, useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { t } from '../../foundation/text';
import type { Block } from '../format/block';
import { listNumbers } from '../format/listNumbers';
import type { Selection } from '../format/spanStyle';
import { SPACE_ABOVE } from './blockStyle';
import { BlockRow } from './BlockRow';
import type { NoteEditorModel } from './noteEditorModel';

/**
 * From this many blocks on, only the rows in view (and a few beyond, and the one being edited)
 * are in the page: the web view's own editing and layout work grow with the page, and a long
 * note would make every keystroke pay for all of its rows.
 */
export const VIRTUAL_FROM = 200;
/** Rows kept in the page above and below the ones in view. */
const OVERSCAN = 12;

export interface BlockListProps {
  blocks: readonly Block[];
  focusedId: string | null;
  forcedSelection: Selection | null;
  focusRequest: number;
  model: NoteEditorModel;
  /** The element that scrolls the note, once it is in the page. */
  scroller: HTMLElement | null;
}

/** A first guess of a row's height, until it is measured. */
function estimate(block: Block | undefined): number {
  if (!block) return 33;
  const lines = block.type === 'code' || block.type === 'raw' ? block.text.split('\n').length : 1;
  const lineHeight = block.type === 'code' || block.type === 'raw' ? 19 : 23;
  const frame = block.type === 'code' || block.type === 'raw' ? 24 : 0;
  return SPACE_ABOVE[block.type] + frame + lines * lineHeight;
}

/**
 * The column of blocks. Drawn again only when the blocks or the focus change, not when the owner
 * hands back the body it was just told about.
 */
export const BlockList = memo(function BlockList(props: BlockListProps) {
  const numbers = useMemo(() => listNumbers(props.blocks), [props.blocks]);
  const placeholder =
    props.blocks.length === 1 &&
    props.blocks[0]!.type === 'paragraph' &&
    props.blocks[0]!.text === '';
  const Column = props.blocks.length >= VIRTUAL_FROM ? VirtualColumn : WholeColumn;
  return (
    <div role="group" aria-label={t('editor.bodyLabel')}>
      <Column {...props} numbers={numbers} placeholder={placeholder} />
    </div>
  );
});

interface ColumnProps extends BlockListProps {
  numbers: readonly (number | null)[];
  placeholder: boolean;
}

function row(props: ColumnProps, block: Block, index: number) {
  const focused = block.id === props.focusedId;
  return (
    <BlockRow
      block={block}
      number={props.numbers[index] ?? null}
      focused={focused}
      placeholder={props.placeholder}
      forcedSelection={focused ? props.forcedSelection : null}
      focusRequest={focused ? props.focusRequest : 0}
      model={props.model}
    />
  );
}

function WholeColumn(props: ColumnProps) {
  return props.blocks.map((block, index) => (
    <Fragment key={block.id}>{row(props, block, index)}</Fragment>
  ));
}

function VirtualColumn(props: ColumnProps) {
  const { blocks, focusedId, scroller } = props;
  const column = useRef<HTMLDivElement>(null);
  // Where the column starts inside the scrolling element: under the title and the line below it,
  // which can change height, so it is looked at after every rendering (and set only on a change).
  const [offset, setOffset] = useState(0);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const scrolling = scroller;
    const own = column.current;
    if (!scrolling || !own) return;
    const top =
      own.getBoundingClientRect().top - scrolling.getBoundingClientRect().top + scrolling.scrollTop;
    setOffset((current) => (Math.abs(current - top) < 1 ? current : top));
  });

  const focusedIndex = useMemo(
    () => (focusedId === null ? -1 : blocks.findIndex((block) => block.id === focusedId)),
    [blocks, focusedId],
  );
  // The block being edited stays in the page wherever the column is scrolled to.
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      if (focusedIndex < 0 || indexes.includes(focusedIndex)) return indexes;
      return [...indexes, focusedIndex].sort((a, b) => a - b);
    },
    [focusedIndex],
  );
  // Nothing here memoizes what the virtualizer returns, which changes as the column scrolls.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: blocks.length,
    getScrollElement: () => scroller,
    estimateSize: (index) => estimate(blocks[index]),
    getItemKey: (index) => blocks[index]?.id ?? index,
    overscan: OVERSCAN,
    scrollMargin: offset,
    rangeExtractor,
  });

  return (
    <div ref={column} style={{ position: 'relative', height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((item) => {
        const block = blocks[item.index]!;
        return (
          <div
            key={block.id}
            data-index={item.index}
            ref={virtualizer.measureElement}
            style={{
              position: 'absolute',
              top: 0,
              left: 0,
              right: 0,
              transform: `translateY(${item.start - offset}px)`,
            }}
          >
            {row(props, block, item.index)}
          </div>
        );
      })}
    </div>
  );
}
