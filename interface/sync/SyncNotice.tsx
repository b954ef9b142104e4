import { useState, useSyncExternalStore } from 'react';
import { FONTS } from '../foundation/fonts';
import { t } from '../foundation/text';
import { useTheme } from '../foundation/theme';
import { syncNow } from './replay';
import { onSyncChange, syncState, type SyncState } from './syncState';

function noticeText({ pending, stuck }: SyncState): string {
  if (stuck > 0) return t('sync.stuck', { count: stuck });
  if (pending === 1) return t('sync.pendingOne');
  if (pending > 1) return t('sync.pendingMany', { count: pending });
  return t('sync.fromCache');
}

export interface SyncNoticeProps {
  /** The list on screen came from this device's copy because Outline could not be reached. */
  fromCache?: boolean;
}

/** A row telling how many writes wait for Outline, with a button that sends them now. */
export function SyncNotice({ fromCache = false }: SyncNoticeProps) {
  const palette = useTheme();
  const state = useSyncExternalStore(onSyncChange, syncState);
  const [retrying, setRetrying] = useState(false);
  if (!fromCache && state.pending === 0) return null;

  const retry = () => {
    setRetrying(true);
    void syncNow({ force: true }).finally(() => setRetrying(false));
  };

  return (
    <div
      role="status"
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 12,
        background: palette.field,
        borderRadius: 10,
        padding: '8px 12px',
        margin: '0 20px 8px',
      }}
    >
      <span style={{ flex: 1, fontSize: 12, lineHeight: '17px', color: palette.subtle }}>
        {noticeText(state)}
      </span>
      {state.pending > 0 && (
        <button
          type="button"
          disabled={retrying}
          onClick={retry}
          style={{
            fontFamily: FONTS.displayMedium,
            fontSize: 12,
            color: retrying ? palette.faint : palette.accent,
            background: 'transparent',
            border: 'none',
            // Touches up to 8 points around the action count.
            padding: 8,
            margin: -8,
            cursor: retrying ? 'default' : 'pointer',
          }}
        >
          {t('sync.retryNow')}
        </button>
      )}
    </div>
  );
}
