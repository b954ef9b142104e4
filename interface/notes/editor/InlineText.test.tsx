import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { parseInline } from '../format/parseInline';
import { InlineText } from './InlineText';

afterEach(cleanup);

const show = (markdown: string) => render(<InlineText nodes={parseInline(markdown)} />);

describe('InlineText', () => {
  it('shows marks as they read and never as markup', () => {
    const { container } = show('**b** _i_ ~~s~~ `c` <img src=x onerror="alert(1)">');
    expect(container.querySelector('strong')?.textContent).toBe('b');
    expect(container.querySelector('em')?.textContent).toBe('i');
    expect(container.querySelector('s')?.textContent).toBe('s');
    expect(container.querySelector('code')?.textContent).toBe('c');
    expect(container.querySelector('img')).toBeNull();
  });

  it('opens web and mail links in a new window, without telling the page it came from', () => {
    show('[web](https://example.org/a) [mail](mailto:ada@example.com)');
    const web = screen.getByRole('link', { name: 'web' });
    expect(web.getAttribute('href')).toBe('https://example.org/a');
    expect(web.getAttribute('target')).toBe('_blank');
    expect(web.getAttribute('rel')).toBe('noopener noreferrer');
    expect(screen.getByRole('link', { name: 'mail' }).getAttribute('href')).toBe(
      'mailto:ada@example.com',
    );
  });

  it.each([
    'javascript:alert(1)',
    'JAVASCRIPT:alert(1)',
    'data:text/html,<script>alert(1)</script>',
    'vbscript:msgbox',
    'file:///etc/passwd',
    'tel:+390612345',
    'tarn-app://app/index.html',
  ])('shows a link to %s but gives it nothing to open', (href) => {
    const { container } = show(`[x](${href})`);
    const link = screen.getByRole('link', { name: 'x' });
    expect(link.hasAttribute('href')).toBe(false);
    expect(link.getAttribute('aria-disabled')).toBe('true');
    expect(container.querySelector('a')).toBeNull();
  });
});
