import { Search, X } from 'lucide-react';
import { forwardRef } from 'react';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';

export interface SearchFieldProps {
  value: string;
  onChange: (value: string) => void;
  /** A search is about to start: a spinner stands where the clear button would. */
  searching: boolean;
}

/** The search field of the notes tab; Escape clears it. */
export const SearchField = forwardRef<HTMLInputElement, SearchFieldProps>(function SearchField(
  { value, onChange, searching },
  ref,
) {
  const palette = useTheme();
  return (
    <div
      data-focus-box=""
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        margin: '8px 20px 10px',
        padding: '0 10px',
        height: 38,
        borderRadius: 10,
        background: palette.field,
        border: `1px solid ${palette.rule}`,
      }}
    >
      <Search size={16} color={palette.faint} aria-hidden style={{ flexShrink: 0 }} />
      <input
        ref={ref}
        type="search"
        value={value}
        placeholder={t('notes.search')}
        aria-label={t('notes.search')}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== 'Escape' || value === '') return;
          event.preventDefault();
          onChange('');
        }}
        style={{
          flex: 1,
          minWidth: 0,
          border: 'none',
          outline: 'none',
          background: 'transparent',
          color: palette.ink,
          fontSize: 15,
          fontFamily: 'inherit',
          appearance: 'none',
        }}
      />
      {searching ? (
        <BusyIndicator color={palette.faint} label={t('sync.loading')} />
      ) : value !== '' ? (
        <button
          type="button"
          aria-label={t('notes.clearSearch')}
          onClick={() => onChange('')}
          style={{
            display: 'flex',
            border: 'none',
            background: 'transparent',
            padding: 6,
            margin: -6,
            cursor: 'pointer',
          }}
        >
          <X size={16} color={palette.subtle} aria-hidden />
        </button>
      ) : null}
    </div>
  );
});
