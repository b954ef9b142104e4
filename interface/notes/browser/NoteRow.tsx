import { ChevronDown, ChevronRight } from 'lucide-react';
import { memo, type CSSProperties } from 'react';
import { FONTS } from '../../foundation/fonts';
import { formatRelative } from '../../foundation/relativeTime';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import { SwipeToDelete } from '../../todo/SwipeToDelete';
import type { ListItem } from './browserTypes';
import { highlightRuns, withEmoji } from './rowText';
import { usePressAndHold } from './usePressAndHold';

/** How far each level of the tree is indented. */
export const INDENT_PER_DEPTH_PX = 18;
const DISCLOSURE_PX = 22;

export interface NoteRowProps {
  item: ListItem;
  /** Where the row sits in the list, for keyboard moves between rows. */
  index: number;
  onOpen: (item: ListItem) => void;
  onMenu: (item: ListItem) => void;
  onDelete: (item: ListItem) => void;
  onToggle: (id: string) => void;
  /** The row of the note open beside the list. */
  current?: boolean;
}

const plainButton: CSSProperties = {
  border: 'none',
  background: 'transparent',
  cursor: 'pointer',
  padding: 0,
  font: 'inherit',
  color: 'inherit',
};

/** The row's title as shown and spoken: the emoji and the title, or "Untitled". */
export function rowTitle(item: ListItem): string {
  const { title, icon } = item.document;
  return title.trim() === '' ? t('common.untitled') : withEmoji(icon, title);
}

/** One document: its title, when it last changed, its search snippet, its place in the tree. */
export const NoteRow = memo(function NoteRow({
  item,
  index,
  onOpen,
  onMenu,
  onDelete,
  onToggle,
  current = false,
}: NoteRowProps) {
  const palette = useTheme();
  const hold = usePressAndHold(() => onMenu(item));
  const { document, context, depth, hasChildren, expanded } = item;
  const tree = depth !== undefined;
  const title = rowTitle(item);
  const when = tree ? '' : formatRelative(document.updatedAt);
  const Chevron = expanded ? ChevronDown : ChevronRight;

  return (
    <SwipeToDelete label={t('notes.deleteLabel')} onDelete={() => onDelete(item)}>
      <div
        style={{
          display: 'flex',
          alignItems: 'flex-start',
          paddingLeft: tree ? depth * INDENT_PER_DEPTH_PX : 0,
        }}
      >
        {tree ? (
          hasChildren ? (
            <button
              type="button"
              tabIndex={-1}
              aria-expanded={expanded}
              aria-label={expanded ? t('notes.collapseLabel') : t('notes.expandLabel')}
              data-disclosure=""
              onClick={() => onToggle(document.id)}
              style={{
                ...plainButton,
                width: DISCLOSURE_PX,
                height: 22,
                flexShrink: 0,
                display: 'flex',
                alignItems: 'center',
                justifyContent: 'center',
                marginRight: 4,
              }}
            >
              <Chevron size={16} color={palette.subtle} aria-hidden />
            </button>
          ) : (
            <span style={{ width: DISCLOSURE_PX + 4, flexShrink: 0 }} />
          )
        ) : null}
        {/* The button is named by the title alone; the time and the search snippet stand beside
            it, outside the name, and a press on them opens the note as well. */}
        <div
          onClick={() => onOpen(item)}
          {...hold}
          style={{ flex: 1, minWidth: 0, cursor: 'pointer', userSelect: 'none' }}
        >
          <span style={{ display: 'flex', alignItems: 'baseline', gap: 10 }}>
            <button
              type="button"
              data-row-index={index}
              data-note-id={document.id}
              data-depth={depth}
              aria-label={title}
              aria-description={t('notes.rowHint')}
              aria-expanded={tree && hasChildren ? expanded : undefined}
              aria-current={current || undefined}
              style={{
                ...plainButton,
                flex: 1,
                minWidth: 0,
                textAlign: 'left',
                outlineOffset: 2,
                fontFamily: FONTS.displayMedium,
                fontSize: 16,
                lineHeight: '22px',
                color: document.title.trim() === '' ? palette.faint : palette.ink,
                overflow: 'hidden',
                textOverflow: 'ellipsis',
                whiteSpace: 'nowrap',
              }}
            >
              {title}
            </button>
            {when ? (
              <span
                style={{
                  flexShrink: 0,
                  fontFamily: FONTS.mono,
                  fontSize: 11,
                  color: palette.faint,
                }}
              >
                {when}
              </span>
            ) : null}
          </span>
          {context ? <Snippet context={context} /> : null}
        </div>
      </div>
    </SwipeToDelete>
  );
});

/** Up to two lines of the search snippet, the matches in bold; text only, never markup. */
function Snippet({ context }: { context: string }) {
  const palette = useTheme();
  return (
    <span
      data-snippet=""
      style={{
        marginTop: 3,
        fontSize: 13,
        lineHeight: '18px',
        color: palette.subtle,
        display: '-webkit-box',
        WebkitLineClamp: 2,
        WebkitBoxOrient: 'vertical',
        overflow: 'hidden',
        overflowWrap: 'anywhere',
      }}
    >
      {highlightRuns(context).map((run, index) =>
        run.marked ? (
          <strong key={index} style={{ color: palette.ink, fontWeight: 700 }}>
            {run.text}
          </strong>
        ) : (
          <span key={index}>{run.text}</span>
        ),
      )}
    </span>
  );
}
