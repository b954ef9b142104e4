import { BusyIndicator } from '../foundation/BusyIndicator';
import { t } from '../foundation/text';
import { useTheme } from '../foundation/theme';

/** A spinner while a refresh runs; the slot keeps its size when idle so nothing shifts. */
export function RefreshIndicator({ active }: { active: boolean }) {
  const palette = useTheme();
  return (
    <span
      data-refresh-indicator={active ? 'active' : 'idle'}
      style={{
        width: 20,
        height: 20,
        flexShrink: 0,
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      {active ? <BusyIndicator color={palette.faint} label={t('sync.loading')} /> : null}
    </span>
  );
}
