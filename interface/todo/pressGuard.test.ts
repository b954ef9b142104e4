// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { PressGuard, movedBeyond } from './pressGuard';

describe('movedBeyond', () => {
  it.each([
    [{ x: 4, y: 0 }, false],
    [{ x: 0, y: -4 }, false],
    [{ x: 3, y: 3 }, true],
    [{ x: 5, y: 0 }, true],
  ])('from the origin to %o: %s', (point, expected) => {
    expect(movedBeyond({ x: 0, y: 0 }, point)).toBe(expected);
  });
});

describe('PressGuard', () => {
  it('lets presses through when no drag moved', () => {
    const guard = new PressGuard();
    const action = vi.fn();
    guard.dragStarted();
    guard.dragMovedTo({ x: 10, y: 10 });
    guard.dragMovedTo({ x: 12, y: 13 });
    guard.press(action);
    expect(action).toHaveBeenCalledTimes(1);
  });

  it('uses up the next press after a drag that moved more than 4 px from its first position', () => {
    const guard = new PressGuard();
    const action = vi.fn();
    guard.dragStarted();
    guard.dragMovedTo({ x: 100, y: 100 });
    guard.dragMovedTo({ x: 100, y: 120 });
    expect(guard.suppressing).toBe(true);
    guard.press(action);
    expect(action).not.toHaveBeenCalled();
    guard.press(action);
    expect(action).toHaveBeenCalledTimes(1);
  });

  it('forgets the moved drag once the row is dropped into place', () => {
    const guard = new PressGuard();
    const action = vi.fn();
    guard.dragStarted();
    guard.dragMovedTo({ x: 0, y: 0 });
    guard.dragMovedTo({ x: 0, y: 50 });
    guard.dropped();
    guard.press(action);
    expect(action).toHaveBeenCalledTimes(1);
  });

  it('measures each drag from its own first position', () => {
    const guard = new PressGuard();
    guard.dragStarted();
    guard.dragMovedTo({ x: 0, y: 0 });
    guard.dropped();
    guard.dragStarted();
    guard.dragMovedTo({ x: 0, y: 50 });
    guard.dragMovedTo({ x: 0, y: 52 });
    expect(guard.suppressing).toBe(false);
  });
});
