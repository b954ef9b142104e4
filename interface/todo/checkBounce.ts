import { springOffsets, type Spring } from '../foundation/spring';

// The check box's answer to a press: it squeezes to 70 % and springs back past its full size
// before it settles, so the tick is felt even when the row then moves away.

/** A loose spring, so the overshoot past full size is plain to see. */
export const BOUNCE_SPRING: Spring = { stiffness: 600, damping: 16 };
/** How long the squeeze takes before the spring lets go. */
export const SQUEEZE_MS = 70;
const SQUEEZED_SCALE = 0.7;
const FRAME_MS = 1000 / 60;

export interface BounceAnimation {
  keyframes: Keyframe[];
  duration: number;
}

export function bounceAnimation(): BounceAnimation {
  const offsets = springOffsets(1 - SQUEEZED_SCALE, BOUNCE_SPRING);
  const duration = SQUEEZE_MS + (offsets.length - 1) * FRAME_MS;
  const frame = (scale: number, at: number): Keyframe => ({
    transform: `scale(${scale.toFixed(3)})`,
    offset: at / duration,
  });
  return {
    keyframes: [
      frame(1, 0),
      ...offsets.map((offset, index) => frame(1 - offset, SQUEEZE_MS + index * FRAME_MS)),
    ],
    duration,
  };
}

/** Plays the bounce on the element; where the platform cannot animate, nothing happens. */
export function playBounce(element: HTMLElement | null): void {
  if (!element || typeof element.animate !== 'function') return;
  const { keyframes, duration } = bounceAnimation();
  element.animate(keyframes, { duration, easing: 'linear' });
}
