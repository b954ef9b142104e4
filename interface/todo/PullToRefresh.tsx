import { ArrowDown } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { FONTS } from '../foundation/fonts';
import { t } from '../foundation/text';
import { useTheme } from '../foundation/theme';
import {
  NO_PULL,
  PULL_CONFIG,
  arrowShiftPx,
  badgeOffsetPx,
  badgeOpacity,
  pullStep,
  wheelDeltaPx,
} from './pullGesture';

/** How long the badge takes to go back when a gesture ends or fires. */
export const BADGE_RETURN_MS = 180;

export interface PullToRefreshProps {
  /** While a refresh runs the wheel does not pull. */
  refreshing: boolean;
  onRefresh: () => void;
  children?: ReactNode;
}

function scrollsVertically(element: Element): boolean {
  if (element.scrollHeight - element.clientHeight <= 1) return false;
  const { overflowY } = getComputedStyle(element);
  return overflowY === 'auto' || overflowY === 'scroll';
}

/** Whether the scrolling list that holds `target` inside `area` is at its top. */
export function listAtTop(target: EventTarget | null, area: Element): boolean {
  for (
    let element = target instanceof Element ? target : null;
    element && area.contains(element);
    element = element.parentElement
  ) {
    if (scrollsVertically(element)) return element.scrollTop <= 0;
  }
  return true;
}

/**
 * An area that refreshes its content when the user keeps scrolling up past the top with the
 * wheel or the trackpad. It only listens: scrolling itself is never held back.
 */
export function PullToRefresh({ refreshing, onRefresh, children }: PullToRefreshProps) {
  const palette = useTheme();
  const area = useRef<HTMLDivElement>(null);
  const [pull, setPull] = useState({ distance: 0, returning: false });
  const latest = useRef({ refreshing, onRefresh });
  useLayoutEffect(() => {
    latest.current = { refreshing, onRefresh };
  });

  useEffect(() => {
    const element = area.current!;
    let gesture = NO_PULL;
    let idle: ReturnType<typeof setTimeout> | undefined;
    // Ordinary scrolling sends a stream of wheel events that leave the pull where it was.
    const show = (distance: number, returning: boolean) =>
      setPull((previous) =>
        previous.distance === distance && previous.returning === returning
          ? previous
          : { distance, returning },
      );
    const onWheel = (event: WheelEvent) => {
      if (latest.current.refreshing) return;
      const step = pullStep(gesture, {
        now: Date.now(),
        deltaPx: wheelDeltaPx(event.deltaY, event.deltaMode, element.clientHeight),
        atTop: listAtTop(event.target, element),
      });
      gesture = step.state;
      show(step.state.distance, step.fired);
      if (step.fired) latest.current.onRefresh();
      clearTimeout(idle);
      idle = setTimeout(() => {
        gesture = NO_PULL;
        show(0, true);
      }, PULL_CONFIG.idleMs);
    };
    element.addEventListener('wheel', onWheel, { passive: true });
    return () => {
      element.removeEventListener('wheel', onWheel);
      clearTimeout(idle);
    };
  }, []);

  const { distance, returning } = pull;
  const transition = returning
    ? `transform ${BADGE_RETURN_MS}ms ease-out, opacity ${BADGE_RETURN_MS}ms ease-out`
    : 'none';
  return (
    <div
      ref={area}
      style={{
        position: 'relative',
        flex: 1,
        minHeight: 0,
        display: 'flex',
        flexDirection: 'column',
        overflow: 'hidden',
      }}
    >
      {children}
      <div
        aria-hidden
        data-pull-badge={distance}
        style={{
          position: 'absolute',
          top: 0,
          left: '50%',
          transform: `translate(-50%, ${badgeOffsetPx(distance)}px)`,
          opacity: badgeOpacity(distance),
          transition,
          pointerEvents: 'none',
          display: 'flex',
          alignItems: 'center',
          gap: 6,
          padding: '6px 12px',
          borderRadius: 999,
          background: palette.sheet,
          border: `1px solid ${palette.rule}`,
          whiteSpace: 'nowrap',
        }}
      >
        <ArrowDown
          size={13}
          color={palette.accent}
          style={{ transform: `translateY(${arrowShiftPx(distance)}px)`, transition }}
        />
        <span style={{ fontFamily: FONTS.mono, fontSize: 11, color: palette.subtle }}>
          {t('sync.pullToRefresh')}
        </span>
      </div>
    </div>
  );
}
