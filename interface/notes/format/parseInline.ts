import { readInline } from './inlineReader';

/** An element of the inline reading of a block's text. */
export type InlineElement =
  | { readonly type: 'text'; readonly text: string }
  | { readonly type: 'code'; readonly text: string }
  | { readonly type: 'strong' | 'em' | 'strike'; readonly children: readonly InlineElement[] }
  | { readonly type: 'link'; readonly href: string; readonly children: readonly InlineElement[] };

/**
 * Reads inline Markdown: backslash escapes (of any character; backslash and n is a line break),
 * inline code, images as their bracketed alternative text, links, strong, strike-through,
 * emphasis and autolinks. Anything that starts no rule is literal text.
 */
export function parseInline(markdown: string): InlineElement[] {
  return readInline(markdown, false);
}
