import { describe, expect, it } from 'vitest';
import {
  applySelection,
  offsetOfPoint,
  pointOfOffset,
  readRuns,
  readSelection,
  readVisibleText,
} from './visibleText';

function area(html: string): HTMLElement {
  const root = document.createElement('div');
  root.innerHTML = html;
  document.body.replaceChildren(root);
  return root;
}

describe('the visible text of a drawn area', () => {
  it.each([
    [
      'text in runs',
      '<span data-run>ab</span><span data-run data-marks="strong">cd</span>',
      'abcd',
    ],
    ['a line break element as one line feed', 'ab<br>cd', 'ab\ncd'],
    ['a single trailing line break ignored', 'ab<br><br>', 'ab\n'],
    ['an empty area with its line break', '<br>', ''],
    ['nested elements read in order', '<span data-run>a<b>b</b></span>c', 'abc'],
  ])('%s', (_name, html, text) => {
    expect(readVisibleText(area(html))).toBe(text);
  });
});

describe('offsets both ways', () => {
  it('maps every visible offset to a point and back', () => {
    const root = area(
      '<span data-run>ab</span><span data-run data-marks="strong">c<br>d</span><br>',
    );
    const text = readVisibleText(root);
    expect(text).toBe('abc\nd');
    for (let offset = 0; offset <= text.length; offset++) {
      const point = pointOfOffset(root, offset);
      expect(offsetOfPoint(root, point.node, point.offset)).toBe(offset);
    }
  });

  it('puts a point between two runs at the end of the first, so typing continues it', () => {
    const root = area('<span data-run>ab</span><span data-run data-marks="strong">cd</span>');
    const point = pointOfOffset(root, 2);
    expect(point.node.textContent).toBe('ab');
    expect(point.offset).toBe(2);
  });

  it('puts the end of a text that ends in a line feed before the trailing line break', () => {
    const root = area('<span data-run>ab<br></span><br>');
    const point = pointOfOffset(root, 3);
    expect(point.node).toBe(root);
    expect(point.offset).toBe(1);
  });

  it('counts element points as the units before them', () => {
    const root = area('<span data-run>ab</span><br><span data-run>c</span>');
    expect(offsetOfPoint(root, root, 0)).toBe(0);
    expect(offsetOfPoint(root, root, 1)).toBe(2);
    expect(offsetOfPoint(root, root, 2)).toBe(3);
    expect(offsetOfPoint(root, root, 3)).toBe(4);
  });

  it('reads and sets the document selection in visible offsets', () => {
    const root = area('<span data-run>hello</span><br><span data-run data-marks="em">world</span>');
    applySelection(root, { start: 3, end: 8 });
    expect(readSelection(root)).toEqual({ start: 3, end: 8 });
    expect(document.getSelection()?.toString()).toContain('lo');
  });
});

describe('the runs an area shows', () => {
  it('reads the marks and targets of the drawn runs', () => {
    const root = area(
      '<span data-run>a </span><span data-run data-marks="strong em" data-href="https://x.test">b<br>c</span>',
    );
    expect(readRuns(root)).toEqual([
      { text: 'a ', marks: [], href: null },
      { text: 'b\nc', marks: ['strong', 'em'], href: 'https://x.test' },
    ]);
  });

  it('gives nothing for an element the browser made itself', () => {
    expect(readRuns(area('<span data-run>a</span><b>b</b>'))).toBeNull();
    expect(
      readRuns(area('<span data-run>a<span style="font-weight:700">b</span></span>')),
    ).toBeNull();
  });
});
