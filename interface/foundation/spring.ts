/** A damped spring with unit mass. */
export interface Spring {
  stiffness: number;
  damping: number;
}

/**
 * The spring of the sheets' entrance: quick, with a slight overshoot (the design's "speed 18,
 * bounciness 4"; damping ratio about 0.82).
 */
export const SHEET_SPRING: Spring = { stiffness: 470, damping: 36 };

const FRAME_MS = 1000 / 60;
const REST_DISTANCE = 0.1;
const REST_SPEED = 1;
const MAX_FRAMES = 240;

/**
 * Offsets of a spring released at `from` with no speed and pulled to 0, one per frame at 60 frames
 * a second, ending at exactly 0 once the spring has come to rest.
 */
export function springOffsets(
  from: number,
  { stiffness, damping }: Spring = SHEET_SPRING,
): number[] {
  const offsets = [from];
  let position = from;
  let velocity = 0;
  const steps = 8;
  const dt = FRAME_MS / 1000 / steps;
  for (let frame = 0; frame < MAX_FRAMES; frame++) {
    for (let step = 0; step < steps; step++) {
      velocity += (-stiffness * position - damping * velocity) * dt;
      position += velocity * dt;
    }
    if (Math.abs(position) < REST_DISTANCE && Math.abs(velocity) < REST_SPEED) break;
    offsets.push(position);
  }
  offsets.push(0);
  return offsets;
}

/** The keyframes and duration that play `springOffsets` as a vertical slide. */
export function springSlide(
  from: number,
  spring: Spring = SHEET_SPRING,
): {
  keyframes: Keyframe[];
  duration: number;
} {
  const offsets = springOffsets(from, spring);
  return {
    keyframes: offsets.map((offset) => ({ transform: `translateY(${offset.toFixed(2)}px)` })),
    duration: (offsets.length - 1) * FRAME_MS,
  };
}
