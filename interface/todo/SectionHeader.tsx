import { ChevronDown, ChevronRight, Plus } from 'lucide-react';
import { memo } from 'react';
import { FONTS } from '../foundation/fonts';
import { t } from '../foundation/text';
import { useTheme } from '../foundation/theme';
import type { HeaderRow } from './todoRows';

export interface SectionHeaderProps {
  row: HeaderRow;
  onToggle: (title: string) => void;
  onAdd: (sectionId: string) => void;
}

const plainButton = {
  border: 'none',
  background: 'transparent',
  cursor: 'pointer',
  padding: 0,
  color: 'inherit',
} as const;

/** A section's heading: folds the section away or open, counts its tasks, adds a task to it. */
export const SectionHeader = memo(function SectionHeader({
  row,
  onToggle,
  onAdd,
}: SectionHeaderProps) {
  const palette = useTheme();
  const { title, marks, done, total, collapsed, sectionId } = row;
  const Chevron = collapsed ? ChevronRight : ChevronDown;
  return (
    <div style={{ paddingTop: 20 }}>
      <div
        style={{
          display: 'flex',
          alignItems: 'center',
          gap: 10,
          paddingBottom: 6,
          borderBottom: `1px solid ${palette.rule}`,
        }}
      >
        <button
          type="button"
          aria-expanded={!collapsed}
          aria-label={t('todo.section', { title })}
          onClick={() => onToggle(title)}
          style={{
            ...plainButton,
            flex: 1,
            minWidth: 0,
            display: 'flex',
            alignItems: 'center',
            gap: 8,
            textAlign: 'left',
          }}
        >
          {marks ? (
            <span style={{ fontFamily: FONTS.monoBold, fontSize: 11, color: palette.faint }}>
              {marks}
            </span>
          ) : null}
          <span
            style={{
              fontFamily: FONTS.display,
              fontSize: 16,
              color: palette.ink,
              overflowWrap: 'anywhere',
            }}
          >
            {title}
          </span>
          <Chevron size={16} color={palette.faint} aria-hidden style={{ flexShrink: 0 }} />
        </button>
        <span style={{ fontFamily: FONTS.mono, fontSize: 11, color: palette.subtle }}>
          {done}/{total}
        </span>
        <button
          type="button"
          aria-label={t('todo.addInSection', { title })}
          onClick={() => onAdd(sectionId)}
          style={{ ...plainButton, display: 'flex', padding: 6, margin: -6 }}
        >
          <Plus size={18} color={palette.accent} aria-hidden />
        </button>
      </div>
    </div>
  );
});
