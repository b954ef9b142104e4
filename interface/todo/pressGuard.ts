// After a drag that moved the pointer, the press that ends it must not also tick a box or open
// an editor under the pointer. The guard remembers whether the current drag moved; the next
// guarded press after such a drag only clears that memory.

export interface Point {
  readonly x: number;
  readonly y: number;
}

/** How far the pointer may wander before a drag counts as moved. */
export const DRAG_SLOP_PX = 4;

export function movedBeyond(start: Point, point: Point, slopPx = DRAG_SLOP_PX): boolean {
  const dx = point.x - start.x;
  const dy = point.y - start.y;
  return dx * dx + dy * dy > slopPx * slopPx;
}

export class PressGuard {
  private start: Point | null = null;
  private moved = false;

  dragStarted(): void {
    this.start = null;
  }

  /** The first position seen is where the drag began to move. */
  dragMovedTo(point: Point): void {
    if (this.start === null) this.start = point;
    else if (movedBeyond(this.start, point)) this.moved = true;
  }

  /** The dragged row is in place again. */
  dropped(): void {
    this.moved = false;
    this.start = null;
  }

  get suppressing(): boolean {
    return this.moved;
  }

  /** Runs `action` unless a moved drag has just ended, in which case the press is used up. */
  press(action: () => void): void {
    if (this.moved) {
      this.moved = false;
      return;
    }
    action();
  }
}
