import type { SensorInstance, SensorProps } from '@dnd-kit/core';
import type { PointerEvent as ReactPointerEvent } from 'react';
import { movedBeyond } from './pressGuard';

// A pointer sensor that starts a drag once the pointer has been held still for a moment. It
// differs from the library's own in one way: once a drag has started it leaves the click that
// ends it alone. Whether that click counts is the screen's decision (a press that ends a drag
// which moved is dropped there), so a slow click on a check box still ticks it.

export interface HoldPointerOptions {
  /** How long the pointer must be held before the drag starts. */
  delayMs: number;
  /** How far the pointer may move while held before the hold is given up. */
  tolerancePx: number;
}

type Listener = [target: EventTarget, type: string, handler: (event: Event) => void];

export class HoldPointerSensor implements SensorInstance {
  static activators = [
    {
      eventName: 'onPointerDown' as const,
      handler: ({ nativeEvent }: ReactPointerEvent) =>
        nativeEvent.isPrimary && nativeEvent.button === 0,
    },
  ];

  autoScrollEnabled = true;
  private activated = false;
  private readonly origin: { x: number; y: number };
  private readonly timer: ReturnType<typeof setTimeout>;
  private readonly listeners: Listener[];

  constructor(private readonly props: SensorProps<HoldPointerOptions>) {
    const event = props.event as PointerEvent;
    this.origin = { x: event.clientX, y: event.clientY };
    const document = (event.target as Node).ownerDocument ?? globalThis.document;
    const window = document.defaultView ?? globalThis.window;
    const cancel = () => this.finish(false);
    this.listeners = [
      [document, 'pointermove', (moved) => this.move(moved as PointerEvent)],
      [document, 'pointerup', () => this.finish(true)],
      [document, 'pointercancel', cancel],
      [document, 'keydown', (key) => (key as KeyboardEvent).key === 'Escape' && cancel()],
      [window, 'resize', cancel],
      [window, 'visibilitychange', cancel],
      // The browser's own drag of text or images and its context menu stay out of the way.
      [window, 'dragstart', (dragged) => dragged.preventDefault()],
      [window, 'contextmenu', (menu) => menu.preventDefault()],
    ];
    for (const [target, type, handler] of this.listeners) {
      target.addEventListener(type, handler, { passive: false });
    }
    const { delayMs, tolerancePx } = props.options;
    this.timer = setTimeout(() => this.start(), delayMs);
    props.onPending(props.active, { delay: delayMs, tolerance: tolerancePx }, this.origin);
  }

  private start(): void {
    this.activated = true;
    // A held press would otherwise start selecting the row's text.
    const { target } = this.props.event;
    if (target instanceof Node) target.ownerDocument?.getSelection()?.removeAllRanges();
    this.props.onStart(this.origin);
  }

  private move(event: PointerEvent): void {
    const point = { x: event.clientX, y: event.clientY };
    if (!this.activated) {
      if (movedBeyond(this.origin, point, this.props.options.tolerancePx)) this.finish(false);
      return;
    }
    if (event.cancelable) event.preventDefault();
    this.props.onMove(point);
  }

  private finish(dropped: boolean): void {
    clearTimeout(this.timer);
    for (const [target, type, handler] of this.listeners) target.removeEventListener(type, handler);
    if (!this.activated) this.props.onAbort(this.props.active);
    if (dropped) this.props.onEnd();
    else this.props.onCancel();
  }
}
