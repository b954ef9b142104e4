import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeColorScheme } from './testSupport/colorScheme';
import { DARK_PALETTE, LIGHT_PALETTE, useTheme } from './theme';

function Swatch() {
  const palette = useTheme();
  return (
    <div data-testid="swatch" style={{ background: palette.background, color: palette.ink }} />
  );
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('palettes', () => {
  it('name the same eleven colours', () => {
    const names = [
      'background',
      'ink',
      'subtle',
      'faint',
      'rule',
      'accent',
      'done',
      'danger',
      'sheet',
      'field',
      'overlay',
    ];
    expect(Object.keys(LIGHT_PALETTE)).toEqual(names);
    expect(Object.keys(DARK_PALETTE)).toEqual(names);
  });

  it.each([
    [
      'light',
      LIGHT_PALETTE,
      { background: '#F4F8F7', accent: '#0A796F', overlay: 'rgba(12, 21, 20, 0.45)' },
    ],
    [
      'dark',
      DARK_PALETTE,
      { background: '#0C1514', accent: '#42DED1', overlay: 'rgba(0, 0, 0, 0.6)' },
    ],
  ])('%s holds its colours', (_, palette, some) => {
    expect(palette).toMatchObject(some);
  });
});

describe('useTheme', () => {
  it('follows the system appearance and its changes', () => {
    const setDark = fakeColorScheme(false);
    render(<Swatch />);
    expect(screen.getByTestId('swatch').style.background).toBe('rgb(244, 248, 247)');
    act(() => setDark(true));
    expect(screen.getByTestId('swatch').style.background).toBe('rgb(12, 21, 20)');
    act(() => setDark(false));
    expect(screen.getByTestId('swatch').style.color).toBe('rgb(20, 33, 31)');
  });

  it('starts dark on a dark system', () => {
    fakeColorScheme(true);
    render(<Swatch />);
    expect(screen.getByTestId('swatch').style.color).toBe('rgb(232, 239, 238)');
  });

  it('is light where the platform cannot tell', () => {
    vi.stubGlobal('matchMedia', undefined);
    render(<Swatch />);
    expect(screen.getByTestId('swatch').style.background).toBe('rgb(244, 248, 247)');
  });
});
