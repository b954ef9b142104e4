import { useEffect, useId, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { flushSync } from 'react-dom';
import { registerSheetPresenter, type ActionSheet, type SheetAction } from './actionSheet';
import { FONTS } from './fonts';
import { bottomSheetGrabBar, bottomSheetPanel } from './bottomSheetStyle';
import { fadeIn, springUp } from './entryMotion';
import { useTheme, type Palette } from './theme';

interface Shown {
  sheet: ActionSheet;
  serial: number;
}

/**
 * Presents the page's action sheets, one at a time, at the bottom of the window. Mounted once at
 * the application root; while mounted it is what `presentActionSheet` shows sheets in.
 */
export function ActionSheetHost() {
  const [shown, setShown] = useState<Shown | null>(null);
  const current = useRef<Shown | null>(null);
  const serial = useRef(0);
  const returnFocus = useRef<Element | null>(null);

  useEffect(
    () =>
      registerSheetPresenter((sheet) => {
        if (current.current === null) returnFocus.current = document.activeElement;
        serial.current += 1;
        current.current = { sheet, serial: serial.current };
        setShown(current.current);
      }),
    [],
  );

  const dismiss = () => {
    current.current = null;
    setShown(null);
  };

  const run = (from: Shown, action: SheetAction) => {
    // A sheet that has been replaced or dismissed runs nothing.
    if (current.current !== from) return;
    // The sheet is off the screen before the action runs, even if the action blocks the page.
    flushSync(dismiss);
    action.onPress();
  };

  const visible = shown !== null;
  useEffect(() => {
    if (!visible) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      current.current = null;
      setShown(null);
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      // Give the keyboard focus back to where it was before the first sheet opened.
      const previous = returnFocus.current;
      returnFocus.current = null;
      if (previous instanceof HTMLElement && previous.isConnected) previous.focus();
    };
  }, [visible]);

  if (!shown) return null;
  return <SheetLayer shown={shown} onDismiss={dismiss} onAction={run} />;
}

interface SheetLayerProps {
  shown: Shown;
  onDismiss: () => void;
  onAction: (from: Shown, action: SheetAction) => void;
}

function SheetLayer({ shown, onDismiss, onAction }: SheetLayerProps) {
  const palette = useTheme();
  const styles = sheetStyles(palette);
  const layer = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const messageId = useId();
  const { sheet, serial } = shown;

  useLayoutEffect(() => {
    fadeIn(layer.current);
  }, []);

  useLayoutEffect(() => {
    springUp(panel.current);
    panel.current?.focus();
  }, [serial]);

  return (
    <div ref={layer} style={styles.layer}>
      <div data-sheet-backdrop="" style={styles.backdrop} onClick={onDismiss} />
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={sheet.message ? messageId : undefined}
        tabIndex={-1}
        style={styles.panel}
      >
        <div style={styles.grabBar} />
        <div id={titleId} style={styles.title}>
          {sheet.title}
        </div>
        {sheet.message ? (
          <div id={messageId} style={styles.message}>
            {sheet.message}
          </div>
        ) : null}
        {sheet.actions.map((action, index) => (
          <button
            key={`${serial}-${index}`}
            type="button"
            style={styles.row(action.destructive ? palette.danger : palette.ink)}
            onClick={() => onAction(shown, action)}
          >
            {action.label}
          </button>
        ))}
        <button type="button" style={styles.row(palette.subtle)} onClick={onDismiss}>
          {sheet.cancelLabel}
        </button>
      </div>
    </div>
  );
}

function sheetStyles(palette: Readonly<Palette>) {
  const hairline = `1px solid ${palette.rule}`;
  return {
    layer: { position: 'fixed', inset: 0, zIndex: 1000 } satisfies CSSProperties,
    backdrop: {
      position: 'absolute',
      inset: 0,
      background: palette.overlay,
    } satisfies CSSProperties,
    panel: {
      position: 'absolute',
      ...bottomSheetPanel(palette),
      outline: 'none',
    } satisfies CSSProperties,
    grabBar: bottomSheetGrabBar(palette),
    title: {
      fontFamily: FONTS.displayMedium,
      fontSize: 16,
      color: palette.ink,
      display: '-webkit-box',
      WebkitLineClamp: 2,
      WebkitBoxOrient: 'vertical',
      overflow: 'hidden',
      overflowWrap: 'anywhere',
    } satisfies CSSProperties,
    message: {
      fontFamily: FONTS.mono,
      fontSize: 11,
      lineHeight: '17px',
      color: palette.faint,
      marginTop: 4,
      whiteSpace: 'pre-wrap',
      overflowWrap: 'anywhere',
    } satisfies CSSProperties,
    row: (color: string): CSSProperties => ({
      display: 'block',
      width: '100%',
      marginTop: 10,
      padding: '15px 0',
      border: 'none',
      borderTop: hairline,
      background: 'transparent',
      fontFamily: FONTS.displayMedium,
      fontSize: 15,
      color,
      textAlign: 'left',
      cursor: 'pointer',
    }),
  };
}
