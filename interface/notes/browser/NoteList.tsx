import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useEffect, useMemo, useRef, type KeyboardEvent } from 'react';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import { FONTS } from '../../foundation/fonts';
import { t } from '../../foundation/text';
import { readableColumn } from '../../foundation/readableColumn';
import { useTheme } from '../../foundation/theme';
import type { ListItem } from './browserTypes';
import { NoteRow } from './NoteRow';

/** More is asked for when the end is nearer than this share of the visible height. */
export const LOAD_MORE_SHARE = 0.4;
const ROW_PX = 47;
const ROW_WITH_SNIPPET_PX = 86;
/** Rows rendered beyond the visible ones, so a quick scroll shows no gaps. */
const OVERSCAN = 10;

export interface NoteListProps {
  items: readonly ListItem[];
  /** Shown when there are no items. */
  emptyText: string;
  loadingMore: boolean;
  onNearEnd: () => void;
  onOpen: (item: ListItem) => void;
  onMenu: (item: ListItem) => void;
  onDelete: (item: ListItem) => void;
  onToggle: (id: string) => void;
  /** The note open beside the list, marked as the current row. */
  currentId?: string | null;
}

/** Keys that stay unique when a tree lists the same document twice. */
function rowKeys(items: readonly ListItem[]): string[] {
  const seen = new Map<string, number>();
  return items.map(({ document: { id } }) => {
    const count = (seen.get(id) ?? 0) + 1;
    seen.set(id, count);
    return count === 1 ? id : `${id}#${count}`;
  });
}

/** The row button with this index, if it is rendered. */
function rowButton(list: HTMLElement, index: number): HTMLElement | null {
  return list.querySelector<HTMLElement>(`[data-row-index="${index}"]`);
}

/**
 * The documents in a scrolling column. Only the rows in view (and a few beyond) are in the page,
 * so thousands of rows scroll as smoothly as a few. The arrow keys move between rows, Home and
 * End jump to the ends, Enter opens, and Right and Left open and close tree rows.
 */
export function NoteList({
  items,
  emptyText,
  loadingMore,
  onNearEnd,
  onOpen,
  onMenu,
  onDelete,
  onToggle,
  currentId = null,
}: NoteListProps) {
  const palette = useTheme();
  const scroller = useRef<HTMLDivElement>(null);
  const keys = useMemo(() => rowKeys(items), [items]);
  // Nothing here memoizes what the virtualizer returns, which changes as the list scrolls.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => (items[index]?.context ? ROW_WITH_SNIPPET_PX : ROW_PX),
    getItemKey: (index) => keys[index] ?? index,
    overscan: OVERSCAN,
  });

  const latestNearEnd = useRef(onNearEnd);
  useEffect(() => {
    latestNearEnd.current = onNearEnd;
  });
  const checkNearEnd = useCallback(() => {
    const element = scroller.current;
    if (!element || element.clientHeight === 0) return;
    const left = element.scrollHeight - element.scrollTop - element.clientHeight;
    if (left < element.clientHeight * LOAD_MORE_SHARE) latestNearEnd.current();
  }, []);
  // A list too short to scroll asks for more at once, as does a page that still leaves it short.
  useEffect(checkNearEnd, [items, checkNearEnd]);

  const focusRow = (index: number) => {
    const list = scroller.current;
    if (!list) return;
    virtualizer.scrollToIndex(index, { align: 'auto' });
    // A row scrolled into view is rendered a frame or two later.
    let tries = 0;
    const attempt = () => {
      const button = rowButton(list, index);
      if (button) button.focus({ preventScroll: true });
      else if (tries++ < 5) requestAnimationFrame(attempt);
    };
    attempt();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const target = event.target as HTMLElement;
    const at = Number(target.getAttribute?.('data-row-index') ?? Number.NaN);
    if (Number.isNaN(at) || items.length === 0) return;
    const item = items[at];
    const move = (to: number) => {
      event.preventDefault();
      focusRow(Math.max(0, Math.min(items.length - 1, to)));
    };
    const page = Math.max(1, Math.floor((scroller.current?.clientHeight ?? 0) / ROW_PX) - 1);
    switch (event.key) {
      case 'ArrowDown':
        return move(at + 1);
      case 'ArrowUp':
        return move(at - 1);
      case 'PageDown':
        return move(at + page);
      case 'PageUp':
        return move(at - page);
      case 'Home':
        return move(0);
      case 'End':
        return move(items.length - 1);
      case 'ArrowRight':
        if (item?.hasChildren && !item.expanded) {
          event.preventDefault();
          onToggle(item.document.id);
        }
        return;
      case 'ArrowLeft':
        if (item?.hasChildren && item.expanded) {
          event.preventDefault();
          onToggle(item.document.id);
        }
        return;
    }
  };

  const virtualRows = virtualizer.getVirtualItems();
  return (
    <div
      ref={scroller}
      data-notes-scroll=""
      onScroll={checkNearEnd}
      onKeyDown={onKeyDown}
      style={{ flex: 1, minHeight: 0, overflowY: 'auto', padding: '0 20px 96px' }}
    >
      {items.length === 0 ? (
        <p
          style={{
            margin: '40px 0 0',
            textAlign: 'center',
            fontFamily: FONTS.mono,
            fontSize: 12,
            color: palette.faint,
          }}
        >
          {emptyText}
        </p>
      ) : (
        <div
          role="list"
          style={{ ...readableColumn(), position: 'relative', height: virtualizer.getTotalSize() }}
        >
          {virtualRows.map((row) => {
            const item = items[row.index]!;
            const current = item.document.id === currentId;
            return (
              <div
                key={row.key}
                role="listitem"
                data-index={row.index}
                ref={virtualizer.measureElement}
                style={{
                  position: 'absolute',
                  top: 0,
                  left: 0,
                  width: '100%',
                  transform: `translateY(${row.start}px)`,
                  boxSizing: 'border-box',
                  padding: '12px 0',
                  borderBottom: `1px solid ${palette.rule}`,
                  // The open note's row, marked by a bar in the margin at its left.
                  boxShadow: current ? `-12px 0 0 -9px ${palette.accent}` : undefined,
                }}
              >
                <NoteRow
                  item={item}
                  index={row.index}
                  current={current}
                  onOpen={onOpen}
                  onMenu={onMenu}
                  onDelete={onDelete}
                  onToggle={onToggle}
                />
              </div>
            );
          })}
        </div>
      )}
      {loadingMore ? (
        <div style={{ display: 'flex', justifyContent: 'center', padding: 16 }}>
          <BusyIndicator color={palette.faint} label={t('sync.loading')} />
        </div>
      ) : null}
    </div>
  );
}
