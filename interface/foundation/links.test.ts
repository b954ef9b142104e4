// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { LINK_DOMAIN, collectionIdFromUrl, collectionLink, noteIdFromUrl, noteLink } from './links';

describe('address parsing', () => {
  it.each<[string | null | undefined, string | undefined, string | undefined]>([
    // address, note id, collection id
    ['tarn://note/AbC_1-2?x=1', 'AbC_1-2', undefined],
    ['  https://anything.example/collection/xyz  ', undefined, 'xyz'],
    ['http://localhost:8080/note/n1', 'n1', undefined],
    ['https://tarn.app/note/abc#section', 'abc', undefined],
    ['https://tarn.app/note/abc/edit', 'abc', undefined],
    ['tarn://collection/c-9', undefined, 'c-9'],
    ['https://tarn.app/notes/xyz', undefined, undefined],
    ['https://tarn.app/x/note/xyz', undefined, undefined],
    ['tarn://note/', undefined, undefined],
    ['tarn://note/?id=1', undefined, undefined],
    ['ftp://tarn.app/note/abc', undefined, undefined],
    ['note/abc', undefined, undefined],
    ['', undefined, undefined],
    [null, undefined, undefined],
    [undefined, undefined, undefined],
  ])('%j', (address, noteId, collectionId) => {
    expect(noteIdFromUrl(address)).toBe(noteId);
    expect(collectionIdFromUrl(address)).toBe(collectionId);
  });
});

describe('shareable links', () => {
  it('are read back as the id they were made from', () => {
    expect(noteLink('n-1')).toBe(`https://${LINK_DOMAIN}/note/n-1`);
    expect(collectionLink('c_2')).toBe(`https://${LINK_DOMAIN}/collection/c_2`);
    expect(noteIdFromUrl(noteLink('n-1'))).toBe('n-1');
    expect(collectionIdFromUrl(collectionLink('c_2'))).toBe('c_2');
  });
});
