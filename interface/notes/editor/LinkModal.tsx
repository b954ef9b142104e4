import { useId, useRef, useState } from 'react';
import { cardPanel } from '../../foundation/cardPanelStyle';
import { FONTS } from '../../foundation/fonts';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import { DialogLayer } from '../../foundation/DialogLayer';
import { linkAddress } from './linkAddress';

export interface LinkModalProps {
  visible: boolean;
  /** The link at the selection, or null. */
  href: string | null;
  /** The selected text; empty for a new link at the caret. */
  label: string;
  /** Gets the address to store: trimmed, with "https://" before one typed without a scheme. */
  onSubmit: (address: string) => void;
  onRemove: () => void;
  onClose: () => void;
}

/** Asks for the address of a link. */
export function LinkModal(props: LinkModalProps) {
  // Mounted afresh each time it opens, so the field starts from the link of the selection.
  return props.visible ? <LinkSheet {...props} /> : null;
}

function LinkSheet({ href, label, onSubmit, onRemove, onClose }: LinkModalProps) {
  const palette = useTheme();
  const captionId = useId();
  const field = useRef<HTMLInputElement>(null);
  const [typed, setTyped] = useState(href ?? '');

  const save = () => {
    const address = linkAddress(typed);
    onClose();
    if (address === null) onRemove();
    else onSubmit(address);
  };
  const button = (color: string) =>
    ({
      border: 'none',
      background: 'transparent',
      padding: 6,
      fontFamily: FONTS.displayMedium,
      fontSize: 15,
      color,
      cursor: 'pointer',
    }) as const;

  return (
    <DialogLayer
      onClose={onClose}
      labelledBy={captionId}
      initialFocus={field}
      panelStyle={cardPanel(palette, 110, 480)}
    >
      <div
        id={captionId}
        style={{ fontFamily: FONTS.mono, fontSize: 11, letterSpacing: 1, color: palette.subtle }}
      >
        {t('link.label')}
      </div>
      <div
        style={{
          margin: '6px 0 12px',
          fontFamily: FONTS.displayMedium,
          fontSize: 16,
          color: label ? palette.ink : palette.faint,
          overflowWrap: 'anywhere',
        }}
      >
        {label || t('link.new')}
      </div>
      <input
        ref={field}
        type="text"
        inputMode="url"
        value={typed}
        placeholder="https://"
        aria-label={t('link.address')}
        autoCapitalize="off"
        autoCorrect="off"
        spellCheck={false}
        onChange={(event) => setTyped(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
          event.preventDefault();
          save();
        }}
        style={{
          display: 'block',
          width: '100%',
          boxSizing: 'border-box',
          padding: '8px 10px',
          border: `1px solid ${palette.rule}`,
          borderRadius: 8,
          background: palette.field,
          color: palette.ink,
          fontFamily: FONTS.mono,
          fontSize: 14,
        }}
      />
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 16, marginTop: 16 }}>
        {href !== null ? (
          <button
            type="button"
            onClick={() => {
              onClose();
              onRemove();
            }}
            style={{ ...button(palette.danger), marginRight: 'auto' }}
          >
            {t('common.remove')}
          </button>
        ) : null}
        <button type="button" onClick={onClose} style={button(palette.subtle)}>
          {t('common.cancel')}
        </button>
        <button type="button" onClick={save} style={button(palette.accent)}>
          {t('common.save')}
        </button>
      </div>
    </DialogLayer>
  );
}
