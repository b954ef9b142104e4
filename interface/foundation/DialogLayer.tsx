import {
  useEffect,
  useLayoutEffect,
  useRef,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { fadeIn } from './entryMotion';
import { useTheme } from './theme';

const FOCUSABLE = 'button:not([disabled]), textarea:not([disabled]), input:not([disabled])';

export interface DialogLayerProps {
  /** Pressing the backdrop or Escape asks for this. */
  onClose: () => void;
  /** The element whose text names the dialog. */
  labelledBy: string;
  panelStyle: CSSProperties;
  /** Focused when the dialog opens; the panel itself when absent. */
  initialFocus?: RefObject<HTMLElement | null>;
  /** Runs once the panel is in the page, for an entrance animation. */
  onPanelShown?: (panel: HTMLDivElement) => void;
  children?: ReactNode;
}

function cycleFocus(event: KeyboardEvent<HTMLDivElement>): void {
  const items = [...event.currentTarget.querySelectorAll<HTMLElement>(FOCUSABLE)];
  if (items.length === 0) return;
  const first = items[0]!;
  const last = items.at(-1)!;
  const active = document.activeElement;
  if (event.shiftKey && (active === first || active === event.currentTarget)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}

/**
 * A modal layer over the whole window: a backdrop in the overlay colour and a panel that is the
 * dialog. The keyboard focus moves into the panel, stays there while it is open and goes back
 * to where it was when it closes.
 */
export function DialogLayer({
  onClose,
  labelledBy,
  panelStyle,
  initialFocus,
  onPanelShown,
  children,
}: DialogLayerProps) {
  const palette = useTheme();
  const layer = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const latestClose = useRef(onClose);
  useLayoutEffect(() => {
    latestClose.current = onClose;
  });

  useLayoutEffect(() => {
    const before = document.activeElement;
    const shown = panel.current!;
    fadeIn(layer.current);
    onPanelShown?.(shown);
    (initialFocus?.current ?? shown).focus();
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
    // Only when the dialog opens: later renders must not move the focus or replay the entrance.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Escape closes the dialog wherever the focus is, as the platform's close request.
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      latestClose.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  return (
    <div ref={layer} style={{ position: 'fixed', inset: 0, zIndex: 900 }}>
      <div
        data-dialog-backdrop=""
        onClick={onClose}
        style={{ position: 'absolute', inset: 0, background: palette.overlay }}
      />
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        tabIndex={-1}
        onKeyDown={(event) => {
          if (event.key === 'Tab') cycleFocus(event);
        }}
        style={{ position: 'absolute', outline: 'none', ...panelStyle }}
      >
        {children}
      </div>
    </div>
  );
}
