import { useEffect, useRef } from 'react';
import { LoginScreen } from './LoginScreen';
import { t } from './text';

/**
 * The sign-in screen laid over the signed-in screens once the sign-in has expired. The screens
 * under it keep what was typed in them; the keyboard reaches only this layer, so a key meant for
 * it cannot close a dialog underneath or start a shortcut there.
 */
export function SessionExpiredLayer() {
  const layer = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const element = layer.current!;
    element.querySelector<HTMLElement>('button')?.focus();
    // Keys aimed elsewhere (the page body, once the focus left the covered screens) go nowhere;
    // keys inside stop here, before the listeners of the screens on document and window.
    const outside = (event: KeyboardEvent) => {
      if (!element.contains(event.target as Node)) event.stopImmediatePropagation();
    };
    const inside = (event: KeyboardEvent) => event.stopPropagation();
    window.addEventListener('keydown', outside, true);
    element.addEventListener('keydown', inside);
    return () => {
      window.removeEventListener('keydown', outside, true);
      element.removeEventListener('keydown', inside);
    };
  }, []);

  return (
    <div
      ref={layer}
      role="dialog"
      aria-modal="true"
      aria-label={t('auth.expired')}
      data-session-expired=""
      style={{ position: 'fixed', inset: 0, zIndex: 1100, display: 'flex' }}
    >
      <LoginScreen />
    </div>
  );
}
