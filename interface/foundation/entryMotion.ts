import { springSlide } from './spring';

// How a layer and a sheet come into view, shared by every dialog and sheet of the app.

/** How long a layer's backdrop takes to fade in. */
const FADE_MS = 200;
/** How far below its resting place a sheet's panel starts before it springs up. */
const SHEET_ENTRY_OFFSET_PX = 80;

function play(element: HTMLElement | null, keyframes: Keyframe[], duration: number): void {
  // Animation is decoration: where the platform cannot play it the element simply appears.
  if (element && typeof element.animate === 'function') {
    element.animate(keyframes, { duration, easing: 'linear' });
  }
}

/** Fades a layer in from transparent. */
export function fadeIn(layer: HTMLElement | null): void {
  play(layer, [{ opacity: 0 }, { opacity: 1 }], FADE_MS);
}

/** Springs a sheet's panel up into place from a little below it. */
export function springUp(panel: HTMLElement | null): void {
  const { keyframes, duration } = springSlide(SHEET_ENTRY_OFFSET_PX);
  play(panel, keyframes, duration);
}
