import { Square, SquareCheck } from 'lucide-react';
import type { CSSProperties } from 'react';
import { AttachmentImage } from '../attachments/AttachmentImage';
import { useTheme, type Palette } from '../../foundation/theme';
import type { DisplayBlock } from '../format/parseMarkdown';
import { BODY_TEXT, CODE_TEXT, headingText, LIST_INDENT, quoteRule } from './blockStyle';
import { InlineText } from './InlineText';

function Table({
  header,
  rows,
  palette,
}: {
  header: string[];
  rows: string[][];
  palette: Palette;
}) {
  const cell: CSSProperties = {
    fontSize: 13,
    lineHeight: '19px',
    padding: '8px 10px',
    minWidth: 90,
    textAlign: 'left',
    verticalAlign: 'top',
  };
  return (
    <div
      style={{
        overflowX: 'auto',
        border: `1px solid ${palette.rule}`,
        borderRadius: 8,
      }}
    >
      <table style={{ borderCollapse: 'collapse', color: palette.ink }}>
        <thead>
          <tr style={{ background: palette.field }}>
            {header.map((text, index) => (
              <th key={index} style={{ ...cell, fontWeight: 700 }}>
                {text}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => (
            <tr key={index} style={{ borderTop: `1px solid ${palette.rule}` }}>
              {row.map((text, column) => (
                <td key={column} style={cell}>
                  {text}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function ListItem({
  block,
  palette,
}: {
  block: Extract<DisplayBlock, { type: 'listItem' }>;
  palette: Palette;
}) {
  const checked = block.checked === true;
  const Box = checked ? SquareCheck : Square;
  const prefix =
    block.checked !== null ? (
      <Box size={16} aria-hidden color={checked ? palette.done : palette.subtle} />
    ) : block.ordered ? (
      `${block.marker}.`
    ) : (
      '•'
    );
  return (
    <div
      style={{
        display: 'flex',
        gap: 8,
        paddingLeft: block.depth * LIST_INDENT,
        ...BODY_TEXT,
        color: checked ? palette.done : palette.ink,
      }}
    >
      <span style={{ flexShrink: 0, display: 'inline-flex', alignItems: 'center', height: 23 }}>
        {prefix}
      </span>
      <span style={{ textDecorationLine: checked ? 'line-through' : undefined, minWidth: 0 }}>
        <InlineText nodes={block.children} />
      </span>
    </div>
  );
}

function ShownBlock({ block, palette }: { block: DisplayBlock; palette: Palette }) {
  switch (block.type) {
    case 'heading': {
      const Tag = `h${Math.min(Math.max(block.level, 1), 6)}` as 'h1';
      return (
        <Tag
          style={{
            margin: `${block.level <= 2 ? 22 : 16}px 0 0`,
            color: palette.ink,
            ...headingText(block.level),
          }}
        >
          <InlineText nodes={block.children} />
        </Tag>
      );
    }
    case 'paragraph':
      return (
        <p style={{ margin: '8px 0 0', ...BODY_TEXT, color: palette.ink }}>
          <InlineText nodes={block.children} />
        </p>
      );
    case 'listItem':
      return <ListItem block={block} palette={palette} />;
    case 'quote':
      return (
        <blockquote
          style={{
            margin: 0,
            ...quoteRule(palette),
            ...BODY_TEXT,
            fontStyle: 'italic',
            color: palette.subtle,
          }}
        >
          <InlineText nodes={block.children} />
        </blockquote>
      );
    case 'code':
      return (
        <pre
          style={{
            margin: 0,
            overflowX: 'auto',
            borderRadius: 10,
            padding: 12,
            background: palette.field,
            color: palette.ink,
            ...CODE_TEXT,
          }}
        >
          {block.text}
        </pre>
      );
    case 'rule':
      return (
        <hr style={{ margin: '18px 0', border: 'none', borderTop: `1px solid ${palette.rule}` }} />
      );
    case 'image':
      return <AttachmentImage src={block.src} alt={block.alt} />;
    case 'table':
      return <Table header={block.header} rows={block.rows} palette={palette} />;
  }
}

/** Markdown shown as it reads, for the blocks the editor keeps verbatim (tables, image lines). */
export function MarkdownView({ blocks }: { blocks: readonly DisplayBlock[] }) {
  const palette = useTheme();
  return (
    <div>
      {blocks.map((block, index) => (
        <ShownBlock key={index} block={block} palette={palette} />
      ))}
    </div>
  );
}
