import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { canPresentActionSheet } from './actionSheet';
import { Root } from './Root';

// A font loading interface whose loads the test settles.
function installFonts() {
  const settle: { resolve: () => void; reject: () => void }[] = [];
  const fonts = {
    load: vi.fn(
      () =>
        new Promise<FontFace[]>((resolve, reject) => {
          settle.push({ resolve: () => resolve([]), reject: () => reject(new Error('bad font')) });
        }),
    ),
  };
  Object.defineProperty(document, 'fonts', { value: fonts, configurable: true });
  return settle;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  Reflect.deleteProperty(document, 'fonts');
});

describe('Root', () => {
  it('renders nothing until the four faces have loaded, then the gate and the sheet host', async () => {
    const settle = installFonts();
    const { container } = render(<Root gate={<p>gate</p>} />);
    expect(container.childElementCount).toBe(0);
    expect(settle).toHaveLength(4);
    await act(async () => settle.slice(0, 3).forEach((face) => face.resolve()));
    expect(container.childElementCount).toBe(0);
    await act(async () => settle[3]?.resolve());
    expect(screen.getByText('gate')).toBeTruthy();
    expect(canPresentActionSheet()).toBe(true);
  });

  it('renders at once when a face fails', async () => {
    const settle = installFonts();
    render(<Root gate={<p>gate</p>} />);
    await act(async () => settle[1]?.reject());
    expect(screen.getByText('gate')).toBeTruthy();
  });

  it('renders after two seconds when the faces neither load nor fail', async () => {
    installFonts();
    const { container } = render(<Root gate={<p>gate</p>} />);
    await act(async () => vi.advanceTimersByTime(1999));
    expect(container.childElementCount).toBe(0);
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByText('gate')).toBeTruthy();
  });

  it('renders no content of its own around an empty gate', async () => {
    const { container } = render(<Root gate={null} />);
    await act(async () => undefined);
    expect(container.textContent).toBe('');
    expect(canPresentActionSheet()).toBe(true);
  });
});
