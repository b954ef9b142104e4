import {
  Bold,
  Camera,
  ChevronLeft,
  ChevronRight,
  Code,
  Heading1,
  Heading2,
  Italic,
  Image,
  Link,
  List,
  ListOrdered,
  Paperclip,
  Quote,
  SquareCheck,
  SquareCode,
  Strikethrough,
  type LucideIcon,
} from 'lucide-react';
import { memo, type CSSProperties, type ReactNode } from 'react';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import type { TextKey } from '../../foundation/catalogue';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import type { Block } from '../format/block';
import { isKindActive, type BlockKind } from '../format/blockKind';
import type { Mark } from '../format/span';
import type { AttachSource } from './attachmentFlow';

// Every item is an icon, named by its label: a letter or a sign drawn as text would be read out
// as well, and would not match the name a speech user says.
type Shown = LucideIcon;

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
  { kind: 'mark', key: 'bold', shown: Bold, label: 'editor.bold', mark: 'strong' },
  { kind: 'mark', key: 'italic', shown: Italic, label: 'editor.italic', mark: 'em' },
  { kind: 'mark', key: 'strike', shown: Strikethrough, label: 'editor.strike', mark: 'strike' },
  { kind: 'mark', key: 'mono', shown: Code, label: 'editor.code', mark: 'code' },
  { kind: 'link', key: 'link', shown: Link, label: 'editor.link' },
  {
    kind: 'kind',
    key: 'h1',
    shown: Heading1,
    label: 'editor.h1',
    blockKind: { type: 'heading', level: 1 },
  },
  {
    kind: 'kind',
    key: 'h2',
    shown: Heading2,
    label: 'editor.h2',
    blockKind: { type: 'heading', level: 2 },
  },
  {
    kind: 'kind',
    key: 'bullet',
    shown: List,
    label: 'editor.bullet',
    blockKind: { type: 'list', ordered: false, checked: null },
  },
  {
    kind: 'kind',
    key: 'ordered',
    shown: ListOrdered,
    label: 'editor.ordered',
    blockKind: { type: 'list', ordered: true, checked: null },
  },
  {
    kind: 'kind',
    key: 'task',
    shown: SquareCheck,
    label: 'editor.checkbox',
    blockKind: { type: 'list', ordered: false, checked: false },
  },
  {
    kind: 'kind',
    key: 'quote',
    shown: Quote,
    label: 'editor.quote',
    blockKind: { type: 'quote' },
  },
  {
    kind: 'kind',
    key: 'code',
    shown: SquareCode,
    label: 'editor.codeBlock',
    blockKind: { type: 'code' },
  },
  {
    kind: 'indent',
    key: 'outdent',
    shown: ChevronLeft,
    label: 'editor.outdent',
    delta: -1,
  },
  {
    kind: 'indent',
    key: 'forward',
    shown: ChevronRight,
    label: 'editor.indent',
    delta: 1,
  },
  {
    kind: 'attach',
    key: 'image',
    shown: Image,
    label: 'editor.imageLibrary',
    source: 'image',
  },
  {
    kind: 'attach',
    key: 'camera',
    shown: Camera,
    label: 'editor.camera',
    source: 'camera',
  },
  { kind: 'attach', key: 'file', shown: Paperclip, label: 'editor.file', source: 'file' },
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
  /** The sources offered; all when absent. */
  attachSources?: readonly AttachSource[];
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
    a.attachSources === b.attachSources &&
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
  attachSources,
  uploading,
}: EditorToolbarProps) {
  const palette = useTheme();
  const items = TOOLBAR_ITEMS.filter(
    (item) =>
      item.kind !== 'attach' ||
      (onAttach !== undefined && (!attachSources || attachSources.includes(item.source!))),
  );

  const press = (item: Item) => {
    if (item.kind === 'mark') onMark(item.mark);
    else if (item.kind === 'kind') onKind(item.blockKind);
    else if (item.kind === 'link') onLink();
    else if (item.kind === 'indent') onIndent(item.delta!);
    else onAttach?.(item.source!);
  };

  // The toolbar scrolls sideways on a narrow window; while no button can take the focus (no block
  // is being edited) the toolbar itself takes it, so the keyboard can still scroll it.
  const anyEnabled = items.some((item) => (item.kind === 'attach' ? !uploading : block !== null));
  return (
    <div
      role="toolbar"
      aria-label={t('editor.toolbarLabel')}
      tabIndex={anyEnabled ? undefined : 0}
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
        ) : (
          <item.shown size={18} aria-hidden />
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
