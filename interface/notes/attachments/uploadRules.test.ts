// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AttachmentUpload } from '../../foundation/outlineTypes';
import { attachmentMarkdown, formFields, uploadTargetOf } from './uploadRules';

const answer = (fields: Partial<AttachmentUpload>): AttachmentUpload => ({
  attachment: { url: '/api/attachments.redirect?id=1', name: 'lake.png' },
  ...fields,
});
const image = {
  uri: 'picked:1',
  name: 'picked.png',
  contentType: 'image/png',
  size: 3,
  kind: 'image',
} as const;

describe('upload rules', () => {
  it.each([
    [{ uploadUrl: '/api/files.create' }, 'https://outline.test/base/api/files.create'],
    [{ uploadUrl: 'api/files.create' }, 'https://outline.test/base/api/files.create'],
    [{ uploadUrl: 'HTTPS://bucket.example/up' }, 'HTTPS://bucket.example/up'],
    [{ mode: 'put', url: 'https://bucket.example/key?sig=1' }, 'https://bucket.example/key?sig=1'],
    [{ mode: 'put', uploadUrl: '/api/files.create' }, null],
    [{}, null],
  ])('the target of %j', (fields, expected) => {
    expect(uploadTargetOf(answer(fields), 'https://outline.test/base/')).toBe(expected);
  });

  it('links an image as an image line and another file as a link, under the name Outline gave', () => {
    expect(attachmentMarkdown(image, answer({}))).toBe(
      '![lake.png](/api/attachments.redirect?id=1)',
    );
    expect(attachmentMarkdown({ ...image, kind: 'file' }, answer({}))).toBe(
      '[lake.png](/api/attachments.redirect?id=1)',
    );
  });

  it('uses the picked name when Outline returns none', () => {
    const unnamed = answer({ attachment: { url: '/a', name: '' } });
    expect(attachmentMarkdown(image, unnamed)).toBe('![picked.png](/a)');
  });

  it('keeps the form in the order Outline gave it', () => {
    const form = { 'Cache-Control': 'max-age=1', key: 'k', sig: 's' };
    expect(formFields(answer({ form }))).toEqual([
      ['Cache-Control', 'max-age=1'],
      ['key', 'k'],
      ['sig', 's'],
    ]);
  });
});
