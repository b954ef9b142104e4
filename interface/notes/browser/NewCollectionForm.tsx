import { useEffect, useRef, useState } from 'react';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import { FONTS } from '../../foundation/fonts';
import { failureText } from '../../foundation/network';
import { createCollection } from '../../foundation/outline';
import type { ManagedCollection } from '../../foundation/outlineTypes';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';

export interface NewCollectionFormProps {
  /** The element whose text heads the form, for the sheet's name. */
  titleId: string;
  onCreated: (collection: ManagedCollection) => void;
}

/** A name and a Create button that makes a private collection; a failure shows under it. */
export function NewCollectionForm({ titleId, onCreated }: NewCollectionFormProps) {
  const palette = useTheme();
  const field = useRef<HTMLInputElement>(null);
  const [name, setName] = useState('');
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    field.current?.focus();
    return () => {
      alive.current = false;
    };
  }, []);
  const trimmed = name.trim();
  const disabled = trimmed === '' || creating;

  const create = async () => {
    if (disabled) return;
    setCreating(true);
    setError(null);
    try {
      const created = await createCollection({ name: trimmed, permission: null });
      if (alive.current) onCreated(created);
    } catch (failure) {
      if (!alive.current) return;
      setError(failureText(failure) || t('common.unknownError'));
      setCreating(false);
    }
  };

  return (
    <div>
      <h2
        id={titleId}
        style={{
          margin: '0 0 12px',
          fontFamily: FONTS.display,
          fontSize: 18,
          fontWeight: 700,
          color: palette.ink,
        }}
      >
        {t('collections.new')}
      </h2>
      <div style={{ display: 'flex', gap: 12, alignItems: 'center' }}>
        <input
          ref={field}
          value={name}
          placeholder={t('collections.namePlaceholder')}
          aria-label={t('collections.nameLabel')}
          maxLength={100}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
            event.preventDefault();
            void create();
          }}
          style={{
            flex: 1,
            minWidth: 0,
            padding: '9px 10px',
            border: `1px solid ${palette.rule}`,
            borderRadius: 8,
            background: palette.field,
            color: palette.ink,
            fontSize: 16,
            fontFamily: 'inherit',
          }}
        />
        <button
          type="button"
          disabled={disabled}
          onClick={() => void create()}
          style={{
            minWidth: 72,
            height: 38,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            border: 'none',
            borderRadius: 8,
            background: disabled ? palette.rule : palette.accent,
            color: palette.background,
            fontFamily: FONTS.displayMedium,
            fontSize: 15,
            cursor: disabled ? 'default' : 'pointer',
          }}
        >
          {creating ? (
            <BusyIndicator color={palette.background} label={t('sync.loading')} />
          ) : (
            t('common.create')
          )}
        </button>
      </div>
      {error ? (
        <p
          role="alert"
          style={{
            margin: '10px 0 0',
            fontSize: 13,
            lineHeight: '18px',
            color: palette.danger,
            overflowWrap: 'anywhere',
          }}
        >
          {error}
        </p>
      ) : null}
    </div>
  );
}
