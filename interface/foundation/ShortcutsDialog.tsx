import { useId, useRef } from 'react';
import { cardPanel } from './cardPanelStyle';
import { DialogLayer } from './DialogLayer';
import { FONTS } from './fonts';
import { SHORTCUT_LINES } from './shortcuts';
import { t } from './text';
import { useTheme } from './theme';

/** The list of keyboard shortcuts, over the window; Escape, the backdrop or Close shut it. */
export function ShortcutsDialog({ onClose }: { onClose: () => void }) {
  const palette = useTheme();
  const titleId = useId();
  const close = useRef<HTMLButtonElement>(null);
  return (
    <DialogLayer
      onClose={onClose}
      labelledBy={titleId}
      initialFocus={close}
      panelStyle={{
        ...cardPanel(palette, 80, 480),
        maxHeight: 'calc(100% - 120px)',
        overflowY: 'auto',
        color: palette.ink,
      }}
    >
      <h2
        id={titleId}
        style={{ margin: '0 0 12px', fontFamily: FONTS.display, fontSize: 19, fontWeight: 700 }}
      >
        {t('shortcuts.title')}
      </h2>
      <dl data-shortcuts="" style={{ margin: 0 }}>
        {SHORTCUT_LINES.map(({ keys, what }) => (
          <div
            key={what}
            style={{
              display: 'flex',
              alignItems: 'baseline',
              gap: 16,
              padding: '9px 0',
              borderTop: `1px solid ${palette.rule}`,
            }}
          >
            <dt style={{ flex: '0 0 128px', display: 'flex', flexWrap: 'wrap', gap: 6 }}>
              {keys.map((key) => (
                <kbd
                  key={key}
                  style={{
                    fontFamily: FONTS.monoBold,
                    fontSize: 12,
                    padding: '2px 6px',
                    borderRadius: 6,
                    border: `1px solid ${palette.rule}`,
                    background: palette.field,
                    color: palette.ink,
                  }}
                >
                  {key}
                </kbd>
              ))}
            </dt>
            <dd style={{ margin: 0, fontSize: 14, lineHeight: '20px' }}>{t(what)}</dd>
          </div>
        ))}
      </dl>
      <div style={{ display: 'flex', justifyContent: 'flex-end', marginTop: 12 }}>
        <button
          ref={close}
          type="button"
          onClick={onClose}
          style={{
            border: 'none',
            background: 'transparent',
            padding: 6,
            fontFamily: FONTS.displayMedium,
            fontSize: 15,
            color: palette.accent,
            cursor: 'pointer',
          }}
        >
          {t('shortcuts.close')}
        </button>
      </div>
    </DialogLayer>
  );
}
