// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { attachmentSource, IMAGE_SCHEME_PREFIX } from './attachmentSource';

const OUTLINE = 'https://outline.test/wiki/';

describe('attachmentSource', () => {
  it.each(['/api/attachments.redirect?id=1', 'https://outline.test/wiki/api/files.get?sig=abc'])(
    'draws %s through the host',
    async (src) => {
      const { uri } = await attachmentSource(src, OUTLINE);
      expect(uri.startsWith(IMAGE_SCHEME_PREFIX)).toBe(true);
      expect(decodeURIComponent(uri.slice(IMAGE_SCHEME_PREFIX.length))).toBe(
        src.startsWith('/') ? `https://outline.test/wiki${src}` : src,
      );
    },
  );

  it.each([
    'https://elsewhere.example/api/attachments.redirect?id=1',
    'http://outline.test/wiki/api/attachments.redirect?id=1',
    'https://outline.test/wiki/api/documents.info',
    'https://outline.test/api/files.get?sig=1',
    'data:image/png;base64,AAAA',
  ])('refuses %s, which keeps its frame', async (src) => {
    await expect(attachmentSource(src, OUTLINE)).rejects.toThrow();
  });
});
