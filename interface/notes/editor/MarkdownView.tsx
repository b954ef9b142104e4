import { Image, Square, SquareCheck } from 'lucide-react';
import type { CSSProperties } from 'react';
import { FONTS } from '../../foundation/fonts';
import { t } from '../../foundation/text';
import { useTheme, type Palette } from '../../foundation/theme';
import type { DisplayBlock } from '../format/parseMarkdown';
import { BODY_TEXT, CODE_TEXT, headingText, LIST_INDENT, quoteRule } from './blockStyle';
import { InlineText } from './InlineText';
import { openableAddress } from './linkAddress';

/**
 * An image line of a note, as a frame that opens the image in the system browser. Images are not
 * loaded into the page: note text is other people's content and may name any address.
 */
function ImageFrame({ src, alt }: { src: string; alt: string }) {
  const palette = useTheme();
  const address = openableAddress(src);
  const label = alt || t('attachment.image');
  return (
    <a
      href={address ?? undefined}
      target="_blank"
      rel="noopener noreferrer"
      role="button"
      aria-label={label}
      aria-disabled={address ? undefined : true}
      onClick={(event) => {
        event.stopPropagation();
        if (!address) event.preventDefault();
      }}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        padding: '10px 12px',
        border: `1px solid ${palette.rule}`,
        borderRadius: 10,
        color: palette.subtle,
        fontFamily: FONTS.mono,
        fontSize: 12,
        textDecoration: 'none',
        cursor: address ? 'pointer' : 'default',
      }}
    >
      <Image size={18} aria-hidden />
      <span>{`${label} — ${t('attachment.openInOutline')}`}</span>
    </a>
  );
}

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
      return <ImageFrame src={block.src} alt={block.alt} />;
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
