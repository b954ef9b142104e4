// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { springOffsets, springSlide } from './spring';

describe('springOffsets', () => {
  const offsets = springOffsets(80);

  it('starts at the given distance and comes to rest at exactly 0', () => {
    expect(offsets[0]).toBe(80);
    expect(offsets.at(-1)).toBe(0);
  });

  it('moves towards its place from the first frame', () => {
    expect(offsets[1]).toBeLessThan(80);
    expect(offsets[1]).toBeGreaterThan(0);
  });

  it('overshoots a little, as a lively spring does, and no more', () => {
    const deepest = Math.min(...offsets);
    expect(deepest).toBeLessThan(0);
    expect(deepest).toBeGreaterThan(-3);
  });

  it('settles within a second', () => {
    expect(offsets.length).toBeLessThanOrEqual(61);
  });
});

describe('springSlide', () => {
  it('plays the offsets as vertical translations at 60 frames a second', () => {
    const { keyframes, duration } = springSlide(80);
    expect(keyframes[0]).toEqual({ transform: 'translateY(80.00px)' });
    expect(keyframes.at(-1)).toEqual({ transform: 'translateY(0.00px)' });
    expect(duration).toBeCloseTo(((keyframes.length - 1) * 1000) / 60);
  });
});
