// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { linkAddress, openableAddress } from './linkAddress';

describe('the address typed in the link dialog', () => {
  it.each([
    ['  example.org/docs ', 'https://example.org/docs'],
    ['mailto:ada@example.com', 'mailto:ada@example.com'],
    ['http://plain.test', 'http://plain.test'],
    ['tel:+390612345', 'tel:+390612345'],
    ['', null],
    ['   ', null],
  ])('%j is stored as %j', (typed, stored) => {
    expect(linkAddress(typed)).toBe(stored);
  });
});

describe('the address a link opens', () => {
  it.each([
    ['https://example.org/a?b=c', 'https://example.org/a?b=c'],
    ['HTTP://EXAMPLE.ORG', 'http://example.org/'],
    ['mailto:ada@example.com', 'mailto:ada@example.com'],
    ['javascript:alert(1)', null],
    ['JavaScript:alert(1)', null],
    ['data:text/html,<script>x</script>', null],
    ['file:///etc/passwd', null],
    ['tarn-app://app/index.html', null],
    ['vbscript:x', null],
    ['', null],
  ])('%j opens %j', (href, opened) => {
    expect(openableAddress(href)).toBe(opened);
  });

  it('opens nothing for a path when there is no Outline server to put it on', () => {
    expect(openableAddress('/doc/plans')).toBeNull();
  });
});
