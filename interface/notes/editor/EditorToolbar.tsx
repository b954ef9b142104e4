import {
  Camera,
  ChevronLeft,
  ChevronRight,
  Code,
  Image,
  Link,
  List,
  Paperclip,
  SquareCheck,
  type LucideIcon,
} from 'lucide-react';
import { memo, type CSSProperties, type ReactNode } from 'react';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import type { TextKey } from '../../foundation/catalogue';
import { FONTS } from '../../foundation/fonts';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import type { Block } from '../format/block';
import { isKindActive, type BlockKind } from '../format/blockKind';
import type { Mark } from '../format/span';
import type { AttachSource } from './attachmentFlow';

type Shown = { text: string } | { icon: LucideIcon };

interface MarkItem {
  kind: 'mark';
  key: string;
  shown: Shown;
  label: TextKey;
  mark: Mark;
}
interface KindItem {
  kind: 'kind';
  key: string;
  shown: Shown;
  label: TextKey;
  blockKind: BlockKind;
}
interface OtherItem {
  kind: 'link' | 'indent' | 'attach';
  key: string;
  shown: Shown;
  label: TextKey;
  delta?: 1 | -1;
  source?: AttachSource;
}
type Item = MarkItem | KindItem | OtherItem;

/** The toolbar's items, in order. */
export const TOOLBAR_ITEMS: readonly Item[] = [
  { kind: 'mark', key: 'bold', shown: { text: 'B' }, label: 'editor.bold', mark: 'strong' },
  { kind: 'mark', key: 'italic', shown: { text: 'I' }, label: 'editor.italic', mark: 'em' },
  { kind: 'mark', key: 'strike', shown: { text: 'S' }, label: 'editor.strike', mark: 'strike' },
  { kind: 'mark', key: 'mono', shown: { text: '‹›' }, label: 'editor.code', mark: 'code' },
  { kind: 'link', key: 'link', shown: { icon: Link }, label: 'editor.link' },
  {
    kind: 'kind',
    key: 'h1',
    shown: { text: 'H1' },
    label: 'editor.h1',
    blockKind: { type: 'heading', level: 1 },
  },
  {
    kind: 'kind',
    key: 'h2',
    shown: { text: 'H2' },
    label: 'editor.h2',
    blockKind: { type: 'heading', level: 2 },
  },
  {
    kind: 'kind',
    key: 'bullet',
    shown: { icon: List },
    label: 'editor.bullet',
    blockKind: { type: 'list', ordered: false, checked: null },
  },
  {
    kind: 'kind',
    key: 'ordered',
    shown: { text: '1.' },
    label: 'editor.ordered',
    blockKind: { type: 'list', ordered: true, checked: null },
  },
  {
    kind: 'kind',
    key: 'task',
    shown: { icon: SquareCheck },
    label: 'editor.checkbox',
    blockKind: { type: 'list', ordered: false, checked: false },
  },
  {
    kind: 'kind',
    key: 'quote',
    shown: { text: '❝' },
    label: 'editor.quote',
    blockKind: { type: 'quote' },
  },
  {
    kind: 'kind',
    key: 'code',
    shown: { icon: Code },
    label: 'editor.codeBlock',
    blockKind: { type: 'code' },
  },
  {
    kind: 'indent',
    key: 'outdent',
    shown: { icon: ChevronLeft },
    label: 'editor.outdent',
    delta: -1,
  },
  {
    kind: 'indent',
    key: 'forward',
    shown: { icon: ChevronRight },
    label: 'editor.indent',
    delta: 1,
  },
  {
    kind: 'attach',
    key: 'image',
    shown: { icon: Image },
    label: 'editor.imageLibrary',
    source: 'image',
  },
  {
    kind: 'attach',
    key: 'camera',
    shown: { icon: Camera },
    label: 'editor.camera',
    source: 'camera',
  },
  { kind: 'attach', key: 'file', shown: { icon: Paperclip }, label: 'editor.file', source: 'file' },
];

export interface EditorToolbarProps {
  /** The focused block, or null. */
  block: Block | null;
  activeMarks: readonly Mark[];
  onMark: (mark: Mark) => void;
  onLink: () => void;
  onKind: (kind: BlockKind) => void;
  onIndent: (delta: 1 | -1) => void;
  /** Attaching a file; without it the attach items are not shown. */
  onAttach?: (source: AttachSource) => void;
  uploading: boolean;
}

/** The kind of a block as the toolbar shows it: what its kind buttons are lit for. */
function kindOf(block: Block | null): string {
  if (!block) return '';
  const list = block.type === 'list' ? `${block.ordered} ${block.checked === null}` : '';
  return `${block.type} ${block.type === 'heading' ? block.level : ''} ${list}`;
}

// The focused block changes with every keystroke; the toolbar shows only its kind.
function sameToolbar(a: EditorToolbarProps, b: EditorToolbarProps): boolean {
  return (
    kindOf(a.block) === kindOf(b.block) &&
    a.activeMarks === b.activeMarks &&
    a.onMark === b.onMark &&
    a.onLink === b.onLink &&
    a.onKind === b.onKind &&
    a.onIndent === b.onIndent &&
    a.onAttach === b.onAttach &&
    a.uploading === b.uploading
  );
}

/** One row of formatting buttons under the note, scrolling sideways when the window is narrow. */
export const EditorToolbar = memo(function EditorToolbar({
  block,
  activeMarks,
  onMark,
  onLink,
  onKind,
  onIndent,
  onAttach,
  uploading,
}: EditorToolbarProps) {
  const palette = useTheme();
  const items = onAttach ? TOOLBAR_ITEMS : TOOLBAR_ITEMS.filter((item) => item.kind !== 'attach');

  const press = (item: Item) => {
    if (item.kind === 'mark') onMark(item.mark);
    else if (item.kind === 'kind') onKind(item.blockKind);
    else if (item.kind === 'link') onLink();
    else if (item.kind === 'indent') onIndent(item.delta!);
    else onAttach?.(item.source!);
  };

  return (
    <div
      role="toolbar"
      style={{
        display: 'flex',
        gap: 2,
        overflowX: 'auto',
        padding: '6px 12px',
        borderTop: `1px solid ${palette.rule}`,
        background: palette.background,
        flexShrink: 0,
      }}
    >
      {items.map((item) => {
        const enabled = item.kind === 'attach' ? !uploading : block !== null;
        const active =
          item.kind === 'mark'
            ? activeMarks.includes(item.mark)
            : item.kind === 'kind' && isKindActive(block, item.blockKind);
        const spinning = uploading && item.key === 'image';
        const content: ReactNode = spinning ? (
          <BusyIndicator color={palette.accent} />
        ) : 'icon' in item.shown ? (
          <item.shown.icon size={18} aria-hidden />
        ) : (
          item.shown.text
        );
        const style: CSSProperties = {
          minWidth: 36,
          height: 36,
          flexShrink: 0,
          display: 'inline-flex',
          alignItems: 'center',
          justifyContent: 'center',
          border: 'none',
          borderRadius: 8,
          background: active ? palette.field : 'transparent',
          color: !enabled ? palette.faint : active ? palette.accent : palette.ink,
          fontFamily: item.key === 'mono' ? FONTS.mono : FONTS.display,
          fontWeight: 700,
          fontStyle: item.key === 'italic' ? 'italic' : undefined,
          textDecorationLine: item.key === 'strike' ? 'line-through' : undefined,
          fontSize: 15,
          cursor: enabled ? 'pointer' : 'default',
        };
        return (
          <button
            key={item.key}
            type="button"
            aria-label={t(item.label)}
            aria-pressed={
              item.kind === 'mark' || item.kind === 'kind' ? Boolean(active) : undefined
            }
            disabled={!enabled}
            data-toolbar-item={item.key}
            // The focused block keeps the keyboard focus and its selection.
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => press(item)}
            style={style}
          >
            {content}
          </button>
        );
      })}
    </div>
  );
}, sameToolbar);
