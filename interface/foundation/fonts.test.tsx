import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FACE_WAIT_MS, FONTS, loadFaces, useFacesReady } from './fonts';

function Probe({ load }: { load: () => Promise<void> }) {
  return <p>{useFacesReady(load) ? 'ready' : 'waiting'}</p>;
}

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

describe('loadFaces', () => {
  it('asks for the four faces by family and weight', async () => {
    const load = vi.fn(async (_font: string) => [] as FontFace[]);
    await loadFaces({ load } as unknown as FontFaceSet);
    expect(load.mock.calls.map(([font]) => font)).toEqual([
      '500 16px "SpaceGrotesk_500Medium"',
      '700 16px "SpaceGrotesk_700Bold"',
      '400 16px "SpaceMono_400Regular"',
      '700 16px "SpaceMono_700Bold"',
    ]);
  });

  it('fails as soon as one face fails', async () => {
    const load = vi.fn((font: string) =>
      font.includes('SpaceMono_700Bold')
        ? Promise.reject(new Error('bad font'))
        : new Promise(() => {}),
    );
    await expect(loadFaces({ load } as unknown as FontFaceSet)).rejects.toThrow('bad font');
  });

  it('has nothing to wait for without a font loading interface', async () => {
    await expect(loadFaces(undefined)).resolves.toBeUndefined();
  });

  it('names the four roles', () => {
    expect(FONTS).toEqual({
      display: 'SpaceGrotesk_700Bold',
      displayMedium: 'SpaceGrotesk_500Medium',
      mono: 'SpaceMono_400Regular',
      monoBold: 'SpaceMono_700Bold',
    });
  });
});

describe('useFacesReady', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('waits for the faces to load', async () => {
    const faces = deferred();
    render(<Probe load={() => faces.promise} />);
    expect(screen.getByText('waiting')).toBeTruthy();
    await act(async () => faces.resolve());
    expect(screen.getByText('ready')).toBeTruthy();
  });

  it('is ready at once when a face fails', async () => {
    const faces = deferred();
    render(<Probe load={() => faces.promise} />);
    await act(async () => faces.reject(new Error('bad font')));
    expect(screen.getByText('ready')).toBeTruthy();
  });

  it('stops waiting after two seconds', async () => {
    render(<Probe load={() => new Promise(() => {})} />);
    await act(async () => vi.advanceTimersByTime(FACE_WAIT_MS - 1));
    expect(screen.getByText('waiting')).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByText('ready')).toBeTruthy();
    expect(FACE_WAIT_MS).toBe(2000);
  });
});
