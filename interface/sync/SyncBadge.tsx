import { notify } from '../foundation/dialogs';
import { FONTS } from '../foundation/fonts';
import type { TextKey } from '../foundation/catalogue';
import { t } from '../foundation/text';
import { useTheme, type Palette } from '../foundation/theme';
import type { DocumentSyncStatus } from './pollRules';

/** The dot of a document whose changes are on their way, the same in both palettes. */
export const BADGE_AMBER = '#D9A13B';

const LOOKS: Record<DocumentSyncStatus, { dot: keyof Palette | 'amber'; label: TextKey }> = {
  loading: { dot: 'faint', label: 'sync.loading' },
  synced: { dot: 'accent', label: 'sync.synced' },
  dirty: { dot: 'amber', label: 'sync.saving' },
  saving: { dot: 'amber', label: 'sync.saving' },
  offline: { dot: 'amber', label: 'sync.offline' },
  conflict: { dot: 'amber', label: 'sync.conflict' },
  error: { dot: 'danger', label: 'sync.error' },
};

// What pressing the badge explains, for the statuses that have something to explain.
function explain(status: DocumentSyncStatus, error: string | null | undefined): void {
  const reason = error || t('common.unknownError');
  if (status === 'offline') notify(t('sync.offlineTitle'), t('sync.offlineMessage'));
  else if (status === 'conflict') notify(t('sync.conflictTitle'), reason);
  else if (status === 'error') notify(t('sync.errorTitle'), reason);
}

export interface SyncBadgeProps {
  status: DocumentSyncStatus;
  /** The controller's message for "conflict" and "error". */
  error?: string | null;
}

/** A dot and a word telling where the open document stands with Outline. */
export function SyncBadge({ status, error }: SyncBadgeProps) {
  const palette = useTheme();
  const look = LOOKS[status];
  const pressable = status === 'offline' || status === 'conflict' || status === 'error';
  const label = t(look.label);
  const content = (
    <>
      <span
        aria-hidden
        style={{
          width: 7,
          height: 7,
          borderRadius: '50%',
          background: look.dot === 'amber' ? BADGE_AMBER : palette[look.dot],
          flexShrink: 0,
        }}
      />
      <span style={{ fontFamily: FONTS.mono, fontSize: 11, color: palette.subtle }}>{label}</span>
    </>
  );
  const style = {
    display: 'inline-flex',
    alignItems: 'center',
    gap: 6,
    // Touches up to 8 points around the badge count.
    padding: 8,
    margin: -8,
    border: 'none',
    background: 'transparent',
    font: 'inherit',
  } as const;
  if (!pressable) {
    return (
      <span data-status={status} style={style}>
        {content}
      </span>
    );
  }
  return (
    <button
      type="button"
      data-status={status}
      aria-label={label}
      onClick={() => explain(status, error)}
      style={{ ...style, cursor: 'pointer' }}
    >
      {content}
    </button>
  );
}
