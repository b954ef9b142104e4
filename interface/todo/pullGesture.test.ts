// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  NO_PULL,
  PULL_CONFIG,
  arrowShiftPx,
  badgeOffsetPx,
  badgeOpacity,
  pullStep,
  wheelDeltaPx,
  type PullState,
} from './pullGesture';

type Event = [at: number, deltaPx: number, atTop: boolean];

/** Runs wheel events through the gesture; returns the times at which it fired and the end state. */
function wheel(events: Event[], from: PullState = NO_PULL) {
  let state = from;
  const fired: number[] = [];
  for (const [now, deltaPx, atTop] of events) {
    const step = pullStep(state, { now, deltaPx, atTop });
    state = step.state;
    if (step.fired) fired.push(now);
  }
  return { fired, state };
}

describe('pullStep', () => {
  it.each<[string, Event[], number[]]>([
    [
      'two events totalling 110 px fire on the second',
      [
        [0, -60, true],
        [50, -50, true],
      ],
      [50],
    ],
    ['one large event never fires', [[0, -500, true]], []],
    [
      'a gesture fires once, however long it goes on',
      [
        [0, -80, true],
        [50, -80, true],
        [100, -80, true],
        [150, -80, true],
      ],
      [50],
    ],
    [
      'a gesture begun with the list scrolled down never fires, even at the top',
      [
        [0, -40, false],
        [50, -80, true],
        [100, -80, true],
        [150, -80, true],
      ],
      [],
    ],
    [
      'after 220 ms of silence a new gesture can begin at the top',
      [
        [0, -40, false],
        [50, -80, true],
        [270, -80, true],
        [320, -80, true],
      ],
      [320],
    ],
    [
      'scrolling away from the top in the middle ends the chance',
      [
        [0, -60, true],
        [50, -10, false],
        [100, -100, true],
      ],
      [],
    ],
    [
      'scrolling down gives back distance',
      [
        [0, -100, true],
        [50, 50, true],
        [100, -40, true],
      ],
      [],
    ],
  ])('%s', (_, events, expected) => {
    expect(wheel(events).fired).toEqual(expected);
  });

  it('keeps the distance between 0 and 150', () => {
    const down = wheel([[0, 40, true]]).state;
    expect(down.distance).toBe(0);
    const far = wheel([[0, -1000, true]]).state;
    expect(far.distance).toBe(PULL_CONFIG.maxDistancePx);
  });

  it('counts events and resets the distance when it fires', () => {
    const { state } = wheel([
      [0, -60, true],
      [50, -60, true],
    ]);
    expect(state).toEqual({ distance: 0, events: 2, eligible: true, spent: true, lastEventAt: 50 });
  });

  it('leaves the distance at 0 once the gesture is not eligible', () => {
    expect(wheel([[0, -60, false]]).state).toMatchObject({ distance: 0, eligible: false });
  });
});

describe('wheelDeltaPx', () => {
  it.each([
    [0, 3, 3],
    [1, 3, 48],
    [2, -1, -600],
  ])('mode %i with delta %i is %i px on a 600 px page', (mode, delta, expected) => {
    expect(wheelDeltaPx(delta, mode, 600)).toBe(expected);
  });
});

describe('badge', () => {
  it.each([
    [0, -44, 0, 0],
    [33, -44 + 54 * 0.3, 1, 0.6],
    [55, -17, 1, 1],
    [110, 10, 1, 2],
    [150, 10, 1, 2],
  ])('at %i px it sits at %f, opacity %f, arrow %f', (distance, offset, opacity, arrow) => {
    expect(badgeOffsetPx(distance)).toBeCloseTo(offset);
    expect(badgeOpacity(distance)).toBeCloseTo(opacity);
    expect(arrowShiftPx(distance)).toBeCloseTo(arrow);
  });

  it('is half faded at 15 % of the threshold', () => {
    expect(badgeOpacity(16.5)).toBeCloseTo(0.5);
  });
});
