// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { bounceAnimation, SQUEEZE_MS } from './checkBounce';

const scaleOf = (frame: Keyframe) => Number(/scale\(([\d.]+)\)/.exec(String(frame.transform))![1]);

describe('bounceAnimation', () => {
  const { keyframes, duration } = bounceAnimation();
  const scales = keyframes.map(scaleOf);

  it('starts and ends at full size', () => {
    expect(scales[0]).toBe(1);
    expect(scales.at(-1)).toBe(1);
  });

  it('squeezes to 70 % first, then overshoots full size visibly', () => {
    expect(scales[1]).toBeCloseTo(0.7);
    expect(keyframes[1]!.offset).toBeCloseTo(SQUEEZE_MS / duration);
    expect(Math.min(...scales)).toBeCloseTo(0.7);
    expect(Math.max(...scales)).toBeGreaterThan(1.05);
  });

  it('places its frames in order across a short animation', () => {
    const offsets = keyframes.map((frame) => frame.offset as number);
    expect(offsets).toEqual([...offsets].sort((a, b) => a - b));
    expect(offsets.at(-1)).toBeCloseTo(1);
    expect(duration).toBeLessThan(1000);
  });
});
