// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { outlineAbsolute } from './outlineAbsolute';

describe('outlineAbsolute', () => {
  it.each([
    ['https://example.org/a', 'https://example.org/a'],
    ['mailto:ada@example.com', 'mailto:ada@example.com'],
    ['javascript:alert(1)', 'javascript:alert(1)'],
    ['/doc/plans-abc', 'https://outline.test/doc/plans-abc'],
    ['api/attachments.redirect?id=1', 'https://outline.test/api/attachments.redirect?id=1'],
  ])('%s', (address, expected) => {
    expect(outlineAbsolute(address, 'https://outline.test//')).toBe(expected);
  });
});
