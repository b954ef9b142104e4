import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PULL_CONFIG } from './pullGesture';
import { PullToRefresh, listAtTop } from './PullToRefresh';

function area(refreshing = false, onRefresh = vi.fn()) {
  const view = render(
    <PullToRefresh refreshing={refreshing} onRefresh={onRefresh}>
      <div data-testid="list" style={{ overflowY: 'auto' }}>
        <p data-testid="row">row</p>
      </div>
    </PullToRefresh>,
  );
  return { ...view, onRefresh, list: screen.getByTestId('list'), row: screen.getByTestId('row') };
}

/** Makes the element scroll vertically by `hidden` pixels, scrolled down by `offset`. */
function scrollable(element: HTMLElement, hidden: number, offset: number) {
  Object.defineProperty(element, 'clientHeight', { value: 300, configurable: true });
  Object.defineProperty(element, 'scrollHeight', { value: 300 + hidden, configurable: true });
  element.scrollTop = offset;
}

const badge = () => document.querySelector<HTMLElement>('[data-pull-badge]')!;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('PullToRefresh', () => {
  it('refreshes when the wheel keeps going up at the top, and the badge goes back', () => {
    const { row, onRefresh } = area();
    fireEvent.wheel(row, { deltaY: -60 });
    expect(badge().dataset.pullBadge).toBe('60');
    expect(badge().style.opacity).toBe('1');
    expect(screen.getByText('keep scrolling to refresh')).toBeTruthy();
    fireEvent.wheel(row, { deltaY: -60 });
    expect(onRefresh).toHaveBeenCalledTimes(1);
    expect(badge().dataset.pullBadge).toBe('0');
    expect(badge().style.transition).toContain('180ms');
  });

  it('counts lines and pages in pixels', () => {
    const { row, onRefresh } = area();
    fireEvent.wheel(row, { deltaY: -3, deltaMode: 1 });
    expect(badge().dataset.pullBadge).toBe('48');
    fireEvent.wheel(row, { deltaY: -4, deltaMode: 1 });
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });

  it('does nothing while the list under the pointer is scrolled down', () => {
    const { row, list, onRefresh } = area();
    scrollable(list, 500, 40);
    fireEvent.wheel(row, { deltaY: -200 });
    fireEvent.wheel(row, { deltaY: -200 });
    expect(onRefresh).not.toHaveBeenCalled();
    expect(badge().dataset.pullBadge).toBe('0');
  });

  it('starts over after the wheel has been still for the idle time', () => {
    const { row, onRefresh } = area();
    fireEvent.wheel(row, { deltaY: -100 });
    act(() => vi.advanceTimersByTime(PULL_CONFIG.idleMs));
    expect(badge().dataset.pullBadge).toBe('0');
    fireEvent.wheel(row, { deltaY: -100 });
    expect(onRefresh).not.toHaveBeenCalled();
    fireEvent.wheel(row, { deltaY: -20 });
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });

  it('ignores the wheel while a refresh runs', () => {
    const { row, onRefresh } = area(true);
    fireEvent.wheel(row, { deltaY: -80 });
    fireEvent.wheel(row, { deltaY: -80 });
    expect(badge().dataset.pullBadge).toBe('0');
    expect(onRefresh).not.toHaveBeenCalled();
  });

  it('never holds scrolling back', () => {
    const { row } = area();
    const event = new WheelEvent('wheel', { deltaY: -80, bubbles: true, cancelable: true });
    row.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });
});

describe('listAtTop', () => {
  it('looks at the nearest scrolling element inside the area', () => {
    const { list, row, container } = area();
    const outer = container.firstElementChild!;
    expect(listAtTop(row, outer)).toBe(true);
    scrollable(list, 500, 0);
    expect(listAtTop(row, outer)).toBe(true);
    list.scrollTop = 1;
    expect(listAtTop(row, outer)).toBe(false);
    // A list with less than a pixel to scroll does not count as scrolling.
    scrollable(list, 1, 1);
    expect(listAtTop(row, outer)).toBe(true);
  });

  it('treats a target outside the area as at the top', () => {
    const { list } = area();
    scrollable(list, 500, 50);
    expect(listAtTop(document.body, list)).toBe(true);
  });
});
