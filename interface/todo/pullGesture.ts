// Pull to refresh with a mouse wheel or a trackpad: scrolling further up while the list is
// already at its top pulls a badge down, and a long enough pull asks for a refresh. A gesture is
// a run of wheel events without a pause of the idle time; it fires at most once, never on its
// first event, and only if it began with the list at its top and stayed there.

export const PULL_CONFIG = {
  /** Distance at which the pull fires. */
  thresholdPx: 110,
  /** The pull goes no further than this. */
  maxDistancePx: 150,
  /** Wheel silence that ends a gesture. */
  idleMs: 220,
  /** Events a gesture needs before it may fire. */
  minEvents: 2,
} as const;

export type PullConfig = typeof PULL_CONFIG;

export interface PullState {
  readonly distance: number;
  readonly events: number;
  /** The gesture began, and has stayed, with the list at its top. */
  readonly eligible: boolean;
  /** The gesture has fired already. */
  readonly spent: boolean;
  readonly lastEventAt: number | null;
}

export const NO_PULL: PullState = {
  distance: 0,
  events: 0,
  eligible: false,
  spent: false,
  lastEventAt: null,
};

export interface WheelSample {
  /** Milliseconds, on any clock that only moves forward. */
  readonly now: number;
  /** The vertical delta in pixels; negative when scrolling up. */
  readonly deltaPx: number;
  /** The list under the pointer is scrolled to its top. */
  readonly atTop: boolean;
}

/** One wheel event applied to the gesture. */
export function pullStep(
  state: PullState,
  { now, deltaPx, atTop }: WheelSample,
  config: PullConfig = PULL_CONFIG,
): { state: PullState; fired: boolean } {
  const continuing = state.lastEventAt !== null && now - state.lastEventAt < config.idleMs;
  const base = continuing ? state : { ...NO_PULL, eligible: atTop };
  const counted = {
    ...base,
    events: base.events + 1,
    lastEventAt: now,
    eligible: base.eligible && atTop,
  };
  if (!counted.eligible || counted.spent)
    return { state: { ...counted, distance: 0 }, fired: false };
  const distance = Math.min(config.maxDistancePx, Math.max(0, counted.distance - deltaPx));
  if (distance >= config.thresholdPx && counted.events >= config.minEvents) {
    return { state: { ...counted, distance: 0, spent: true }, fired: true };
  }
  return { state: { ...counted, distance }, fired: false };
}

const LINE_PX = 16;

/** A wheel event's vertical delta in pixels, whatever unit the platform reported it in. */
export function wheelDeltaPx(deltaY: number, deltaMode: number, pageHeightPx: number): number {
  if (deltaMode === 1) return deltaY * LINE_PX; // WheelEvent.DOM_DELTA_LINE
  if (deltaMode === 2) return deltaY * pageHeightPx; // WheelEvent.DOM_DELTA_PAGE
  return deltaY;
}

/** How far the pull has gone towards the threshold, from 0 to 1. */
function progress(distance: number, config: PullConfig): number {
  return Math.min(1, Math.max(0, distance / config.thresholdPx));
}

/** Where the badge sits: from 44 above the top edge at rest to 10 below it at the threshold. */
export function badgeOffsetPx(distance: number, config: PullConfig = PULL_CONFIG): number {
  return -44 + 54 * progress(distance, config);
}

/** The badge fades in over the first 30 % of the threshold. */
export function badgeOpacity(distance: number, config: PullConfig = PULL_CONFIG): number {
  return Math.min(1, Math.max(0, distance / (config.thresholdPx * 0.3)));
}

/** The arrow in the badge moves down by up to 2 as the pull nears the threshold. */
export function arrowShiftPx(distance: number, config: PullConfig = PULL_CONFIG): number {
  return 2 * progress(distance, config);
}
