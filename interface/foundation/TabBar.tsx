import { FileText, SquareCheck, type LucideIcon } from 'lucide-react';
import type { TextKey } from './catalogue';
import { FONTS } from './fonts';
import { t } from './text';
import { useTheme } from './theme';

export type TabKey = 'todo' | 'notes';

const TABS: readonly { key: TabKey; label: TextKey; Icon: LucideIcon }[] = [
  { key: 'todo', label: 'tabs.tasks', Icon: SquareCheck },
  { key: 'notes', label: 'tabs.notes', Icon: FileText },
];

export interface TabBarProps {
  active: TabKey;
  onSelect: (tab: TabKey) => void;
}

/** The row of tabs at the bottom of the signed-in interface. */
export function TabBar({ active, onSelect }: TabBarProps) {
  const palette = useTheme();
  return (
    <nav
      role="tablist"
      style={{
        display: 'flex',
        background: palette.background,
        borderTop: `1px solid ${palette.rule}`,
        paddingTop: 8,
        paddingBottom: 'max(env(safe-area-inset-bottom, 0px), 10px)',
        flexShrink: 0,
      }}
    >
      {TABS.map(({ key, label, Icon }) => {
        const selected = key === active;
        const color = selected ? palette.accent : palette.faint;
        const text = t(label);
        return (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={selected}
            aria-label={text}
            data-tab={key}
            onClick={() => {
              if (!selected) onSelect(key);
            }}
            style={{
              flex: 1,
              display: 'flex',
              flexDirection: 'column',
              alignItems: 'center',
              gap: 3,
              border: 'none',
              background: 'transparent',
              padding: 0,
              cursor: selected ? 'default' : 'pointer',
            }}
          >
            {/* The active icon is filled: the shape in the tab's colour, its marks cut out. */}
            <Icon
              size={20}
              color={selected ? palette.background : color}
              fill={selected ? color : 'none'}
              aria-hidden
            />
            <span style={{ fontFamily: FONTS.mono, fontSize: 10, color }}>{text}</span>
          </button>
        );
      })}
    </nav>
  );
}
