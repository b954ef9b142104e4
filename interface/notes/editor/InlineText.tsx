import type { CSSProperties, ReactNode } from 'react';
import { FONTS } from '../../foundation/fonts';
import { useTheme } from '../../foundation/theme';
import type { InlineElement } from '../format/parseInline';
import { openableAddress } from './linkAddress';

export interface NoteLinkProps {
  href: string;
  children: ReactNode;
}

/**
 * A link of a note, opened in the system browser by the host. Note text is other people's
 * content: a link to anything but a web or mail address is shown but opens nothing.
 */
export function NoteLink({ href, children }: NoteLinkProps) {
  const palette = useTheme();
  const address = openableAddress(href);
  const style: CSSProperties = { color: palette.accent, textDecorationLine: 'underline' };
  if (!address) {
    return (
      <span
        role="link"
        aria-disabled="true"
        style={style}
        onClick={(event) => event.stopPropagation()}
      >
        {children}
      </span>
    );
  }
  return (
    <a
      href={address}
      target="_blank"
      rel="noopener noreferrer"
      style={{ ...style, cursor: 'pointer' }}
      // The link opens; the block around it does not take the focus.
      onClick={(event) => event.stopPropagation()}
    >
      {children}
    </a>
  );
}

function Inline({ node }: { node: InlineElement }) {
  const palette = useTheme();
  switch (node.type) {
    case 'text':
      return <>{node.text}</>;
    case 'code':
      return (
        <code style={{ fontFamily: FONTS.mono, fontSize: 13, background: palette.field }}>
          {node.text}
        </code>
      );
    case 'strong':
      return (
        <strong style={{ fontWeight: 700 }}>
          <InlineText nodes={node.children} />
        </strong>
      );
    case 'em':
      return (
        <em style={{ fontStyle: 'italic' }}>
          <InlineText nodes={node.children} />
        </em>
      );
    case 'strike':
      return (
        <s style={{ textDecorationLine: 'line-through' }}>
          <InlineText nodes={node.children} />
        </s>
      );
    case 'link':
      return (
        <NoteLink href={node.href}>
          <InlineText nodes={node.children} />
        </NoteLink>
      );
  }
}

/** Inline Markdown as it reads: bold, italics, strike-through, code and links. */
export function InlineText({ nodes }: { nodes: readonly InlineElement[] }) {
  return (
    <>
      {nodes.map((node, index) => (
        <Inline key={index} node={node} />
      ))}
    </>
  );
}
