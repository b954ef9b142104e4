// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formFileName, imageName, pickedFileFrom, typeOfName } from './pickedFile';

const chosen = (name: string, contentType: unknown, size = 10) =>
  ({ uri: 'picked:abc', name, contentType, size }) as never;

describe('picked files', () => {
  it.each([
    ['Photo.JPG', 'image/jpeg'],
    ['scan.pdf', 'application/pdf'],
    ['a.tar.gz', null],
    ['noextension', null],
  ])('the type of %s', (name, type) => {
    expect(typeOfName(name)).toBe(type);
  });

  it.each([
    ['  lake.png ', 'picked:x', 'image/png', 'lake.png'],
    ['', 'file:///tmp/cache/IMG_1.heic?v=2', 'image/heic', 'IMG_1.heic'],
    ['', 'content://media/42', 'image/png', 'immagine.png'],
    [null, 'content://media/42', 'image/tiff', 'immagine.jpg'],
  ])('names an image from %j and %s', (name, uri, type, expected) => {
    expect(imageName(name, uri, type, 'immagine')).toBe(expected);
  });

  it('keeps a reported type, even an empty one, and then attaches the file as a plain file', () => {
    expect(pickedFileFrom(chosen('notes.txt', ''), 'file', 'image')).toMatchObject({
      contentType: '',
      kind: 'file',
    });
    expect(pickedFileFrom(chosen('x.png', 'image/png'), 'file', 'image').kind).toBe('image');
  });

  it('falls back on the extension, then on the kind', () => {
    expect(pickedFileFrom(chosen('doc.pdf', undefined), 'file', 'image').contentType).toBe(
      'application/pdf',
    );
    expect(pickedFileFrom(chosen('blob', undefined), 'file', 'image').contentType).toBe(
      'application/octet-stream',
    );
    expect(pickedFileFrom(chosen('blob', undefined), 'image', 'image').contentType).toBe(
      'image/jpeg',
    );
  });

  it('reports an unknown size as 0', () => {
    expect(pickedFileFrom(chosen('a.png', 'image/png', -1), 'image', 'image').size).toBe(0);
  });

  it('writes slashes in the form file name as underscores, then percent-encodes it', () => {
    expect(formFileName('2024/05 report "v2".pdf')).toBe('2024_05%20report%20%22v2%22.pdf');
  });
});
