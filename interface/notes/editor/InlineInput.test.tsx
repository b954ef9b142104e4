import { cleanup, createEvent, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LIGHT_PALETTE } from '../../foundation/theme';
import type { Span } from '../format/span';
import { span } from '../format/testing/spanShape';
import type { Selection } from '../format/spanStyle';
import { InlineInput, type InlineInputProps } from './InlineInput';
import { applySelection } from './visibleText';

afterEach(cleanup);

function showInput(spans: readonly Span[], props: Partial<InlineInputProps> = {}) {
  const onChangeText = vi.fn<(text: string, selection: Selection) => void>();
  const element = (shown: readonly Span[], selection: Selection | null = null) => (
    <InlineInput
      spans={shown}
      theme={LIGHT_PALETTE}
      style={{ fontSize: 15, lineHeight: '23px' }}
      accessibilityLabel="Note content"
      onChangeText={onChangeText}
      selection={selection}
      {...props}
    />
  );
  const view = render(element(spans));
  const area = view.getByRole('textbox', { name: 'Note content' });
  return {
    area,
    onChangeText,
    redraw: (shown: readonly Span[], selection: Selection | null = null) =>
      view.rerender(element(shown, selection)),
  };
}

describe('InlineInput', () => {
  it('draws each span as one run styled by its marks, line feeds as line breaks', () => {
    const { area } = showInput([
      span('plain '),
      span('bold', ['strong']),
      span(' link', ['strike'], 'https://x.test'),
      span('\ncode', ['code']),
    ]);
    const runs = [...area.querySelectorAll<HTMLElement>('[data-run]')];
    expect(runs.map((run) => run.textContent)).toEqual(['plain ', 'bold', ' link', 'code']);
    expect(runs[1]!.style.fontWeight).toBe('700');
    expect(runs[2]!.style.textDecorationLine).toBe('underline line-through');
    expect(runs[2]!.style.color).toBe('rgb(14, 167, 154)');
    expect(runs[3]!.querySelector('br')).not.toBeNull();
    expect(area.innerHTML).not.toContain('<b>');
  });

  it('draws text as text, whatever it holds', () => {
    const { area } = showInput([span('<img src=x onerror="alert(1)"> & <b>')]);
    expect(area.querySelector('img, b')).toBeNull();
    expect(area.textContent).toBe('<img src=x onerror="alert(1)"> & <b>');
  });

  it('redraws only when the spans change, keeping what the user typed otherwise', () => {
    const { area, onChangeText, redraw } = showInput([span('ab', ['em'])]);
    const text = area.querySelector('[data-run]')!.firstChild as Text;
    text.data = 'abc';
    applySelection(area, { start: 3, end: 3 });
    fireEvent.input(area);
    expect(onChangeText).toHaveBeenLastCalledWith('abc', { start: 3, end: 3 });
    redraw([span('abc', ['em'])]);
    expect(area.querySelector('[data-run]')!.firstChild).toBe(text);
    // The editor gave the typed character a style of its own: the area is drawn again.
    redraw([span('ab', ['em']), span('c', ['strong', 'em'])]);
    expect(area.querySelector('[data-run]')!.firstChild).not.toBe(text);
    expect(area.querySelectorAll('[data-run]')).toHaveLength(2);
  });

  it('reports Enter as a line feed in place of the selection, and never lets the area have it', () => {
    const { area, onChangeText } = showInput([span('split here')]);
    area.focus();
    applySelection(area, { start: 5, end: 6 });
    const enter = createEvent.keyDown(area, { key: 'Enter' });
    fireEvent(area, enter);
    expect(enter.defaultPrevented).toBe(true);
    expect(onChangeText).toHaveBeenLastCalledWith('split\nhere', { start: 6, end: 6 });
  });

  it('swallows the browser formatting keys', () => {
    const { area } = showInput([span('text')]);
    for (const key of ['b', 'i', 'u', 'B']) {
      const press = createEvent.keyDown(area, { key, ctrlKey: true });
      fireEvent(area, press);
      expect(press.defaultPrevented).toBe(true);
    }
  });

  it('pastes plain text with its line ends made line feeds', () => {
    const { area, onChangeText } = showInput([span('ab')]);
    area.focus();
    applySelection(area, { start: 1, end: 1 });
    const paste = createEvent.paste(area, {
      clipboardData: {
        getData: (type: string) => (type === 'text/plain' ? 'x\r\ny\rz' : '<b>x</b>'),
      },
    });
    fireEvent(area, paste);
    expect(paste.defaultPrevented).toBe(true);
    expect(onChangeText).toHaveBeenLastCalledWith('ax\ny\nzb', { start: 6, end: 6 });
  });

  it('reports nothing during a composition, and the text when it ends', () => {
    const { area, onChangeText } = showInput([span('a')]);
    fireEvent.compositionStart(area);
    (area.querySelector('[data-run]')!.firstChild as Text).data = 'aあ';
    fireEvent.input(area);
    expect(onChangeText).not.toHaveBeenCalled();
    fireEvent.compositionEnd(area);
    expect(onChangeText).toHaveBeenCalledWith('aあ', expect.anything());
  });

  it('reports Backspace first and keeps it from the area when the editor used it', () => {
    const onKeyPress = vi.fn(() => true);
    const { area } = showInput([span('a')], { onKeyPress });
    const press = createEvent.keyDown(area, { key: 'Backspace' });
    fireEvent(area, press);
    expect(onKeyPress).toHaveBeenCalledWith('Backspace');
    expect(press.defaultPrevented).toBe(true);
  });

  it('shows its placeholder over the empty area only', () => {
    const { redraw, area } = showInput([], { placeholder: 'Write something…' });
    expect(area.parentElement!.textContent).toBe('Write something…');
    expect(area.querySelector('br')).not.toBeNull();
    redraw([span('x')]);
    expect(area.parentElement!.textContent).toBe('x');
  });
});
