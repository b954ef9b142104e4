import { Fragment, type CSSProperties, type ReactNode } from 'react';
import { FONTS } from '../../foundation/fonts';
import { useTheme } from '../../foundation/theme';
import type { InlineElement } from '../format/parseInline';
import { parseMarkdown, type DisplayBlock } from '../format/parseMarkdown';

/** Link targets a click may leave the app for; anything else is shown as plain text. */
const SAFE_LINK = /^(https?:|mailto:)/i;

function Inline({ elements }: { elements: readonly InlineElement[] }) {
  return (
    <>
      {elements.map((element, index) => (
        <Fragment key={index}>{inline(element)}</Fragment>
      ))}
    </>
  );
}

function inline(element: InlineElement): ReactNode {
  switch (element.type) {
    case 'text':
      return element.text;
    case 'code':
      return <code style={{ fontFamily: FONTS.mono, fontSize: '0.9em' }}>{element.text}</code>;
    case 'strong':
      return <strong>{<Inline elements={element.children} />}</strong>;
    case 'em':
      return <em>{<Inline elements={element.children} />}</em>;
    case 'strike':
      return <s>{<Inline elements={element.children} />}</s>;
    case 'link':
      return SAFE_LINK.test(element.href) ? (
        <a href={element.href} target="_blank" rel="noreferrer noopener">
          <Inline elements={element.children} />
        </a>
      ) : (
        <Inline elements={element.children} />
      );
  }
}

function Block({ block }: { block: DisplayBlock }) {
  const palette = useTheme();
  const text: CSSProperties = { margin: '0 0 10px', fontSize: 15, lineHeight: '22px' };
  switch (block.type) {
    case 'paragraph':
      return (
        <p style={{ ...text, whiteSpace: 'pre-wrap' }}>
          <Inline elements={block.children} />
        </p>
      );
    case 'heading': {
      const size = [24, 20, 17, 16, 15, 15][block.level - 1] ?? 15;
      return (
        <div
          role="heading"
          aria-level={block.level}
          style={{ margin: '16px 0 8px', fontFamily: FONTS.display, fontSize: size }}
        >
          <Inline elements={block.children} />
        </div>
      );
    }
    case 'listItem':
      return (
        <div
          style={{
            ...text,
            margin: '0 0 4px',
            display: 'flex',
            gap: 8,
            paddingLeft: block.depth * 20,
          }}
        >
          <span
            aria-hidden
            style={{ fontFamily: FONTS.mono, color: palette.subtle, flexShrink: 0 }}
          >
            {block.checked === null ? block.marker || '•' : block.checked ? '☑' : '☐'}
          </span>
          <span
            style={{
              color: block.checked ? palette.done : undefined,
              textDecoration: block.checked ? 'line-through' : undefined,
            }}
          >
            <Inline elements={block.children} />
          </span>
        </div>
      );
    case 'quote':
      return (
        <blockquote
          style={{
            ...text,
            margin: '0 0 10px',
            paddingLeft: 12,
            borderLeft: `3px solid ${palette.rule}`,
            color: palette.subtle,
          }}
        >
          <Inline elements={block.children} />
        </blockquote>
      );
    case 'code':
      return (
        <pre
          style={{
            margin: '0 0 10px',
            padding: 12,
            borderRadius: 8,
            background: palette.field,
            fontFamily: FONTS.mono,
            fontSize: 13,
            overflowX: 'auto',
          }}
        >
          {block.text}
        </pre>
      );
    case 'rule':
      return (
        <hr style={{ border: 'none', borderTop: `1px solid ${palette.rule}`, margin: '16px 0' }} />
      );
    case 'image':
      return <p style={{ ...text, color: palette.faint }}>[{block.alt || block.src}]</p>;
    case 'table':
      return (
        <table style={{ borderCollapse: 'collapse', margin: '0 0 10px', fontSize: 14 }}>
          <thead>
            <tr>
              {block.header.map((cell, index) => (
                <th key={index} style={{ border: `1px solid ${palette.rule}`, padding: '4px 8px' }}>
                  {cell}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {block.rows.map((row, rowIndex) => (
              <tr key={rowIndex}>
                {row.map((cell, index) => (
                  <td
                    key={index}
                    style={{ border: `1px solid ${palette.rule}`, padding: '4px 8px' }}
                  >
                    {cell}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      );
  }
}

/** A note's Markdown body, read for display. */
export function NoteBody({ markdown }: { markdown: string }) {
  return (
    <>
      {parseMarkdown(markdown).map((block, index) => (
        <Block key={index} block={block} />
      ))}
    </>
  );
}
