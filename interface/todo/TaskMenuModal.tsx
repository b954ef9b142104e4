import { ArrowRight, Pencil, Trash2, type LucideIcon } from 'lucide-react';
import { useId } from 'react';
import { bottomSheetGrabBar, bottomSheetPanel } from '../foundation/bottomSheetStyle';
import { FONTS } from '../foundation/fonts';
import { springUp } from '../foundation/entryMotion';
import { t } from '../foundation/text';
import { useTheme } from '../foundation/theme';
import { DialogLayer } from '../foundation/DialogLayer';
import { displayText } from './taskText';
import type { TaskNode, TodoSection } from './todoDoc';

export interface TaskMenuModalProps {
  /** The task the menu is for; the menu is shown while there is one. */
  task: TaskNode | null;
  sections: readonly TodoSection[];
  /** The section the task is in. */
  sectionId: string | null;
  onEdit: () => void;
  onMove: (sectionId: string) => void;
  onDelete: () => void;
  onClose: () => void;
}

/** A sheet at the bottom of the window with what can be done to one task. */
export function TaskMenuModal(props: TaskMenuModalProps) {
  // A new task gives a new sheet, which springs up again.
  return props.task ? <TaskMenuSheet key={props.task.id} {...props} task={props.task} /> : null;
}

function TaskMenuSheet({
  task,
  sections,
  sectionId,
  onEdit,
  onMove,
  onDelete,
  onClose,
}: TaskMenuModalProps & { task: TaskNode }) {
  const palette = useTheme();
  const titleId = useId();
  const groupId = useId();
  const hairline = `1px solid ${palette.rule}`;
  const targets = sections.filter(
    (section) => section.title !== undefined && section.id !== sectionId,
  );

  return (
    <DialogLayer
      onClose={onClose}
      labelledBy={titleId}
      onPanelShown={springUp}
      panelStyle={bottomSheetPanel(palette)}
    >
      <div style={bottomSheetGrabBar(palette)} />
      <div
        id={titleId}
        style={{
          fontFamily: FONTS.mono,
          fontSize: 12,
          color: palette.subtle,
          whiteSpace: 'pre-wrap',
          overflowWrap: 'anywhere',
          display: '-webkit-box',
          WebkitLineClamp: 2,
          WebkitBoxOrient: 'vertical',
          overflow: 'hidden',
        }}
      >
        {displayText(task) || t('common.empty')}
      </div>
      <MenuItem Icon={Pencil} color={palette.ink} label={t('common.edit')} onPress={onEdit} />
      <div style={{ borderTop: hairline, margin: '4px 0 8px' }} />
      <div role="group" aria-labelledby={groupId}>
        <div
          id={groupId}
          style={{
            fontFamily: FONTS.mono,
            fontSize: 11,
            letterSpacing: 1.5,
            color: palette.faint,
          }}
        >
          {t('todo.moveTo')}
        </div>
        {targets.map((section) => (
          <MenuItem
            key={section.id}
            Icon={ArrowRight}
            iconColor={palette.accent}
            color={palette.ink}
            label={section.title!}
            // A heading with an empty title still needs a name to be told apart.
            accessibleName={section.title || section.headingLine?.trim()}
            onPress={() => onMove(section.id)}
          />
        ))}
      </div>
      <div style={{ borderTop: hairline, margin: '4px 0 0' }} />
      <MenuItem
        Icon={Trash2}
        color={palette.danger}
        label={t('common.delete')}
        onPress={onDelete}
      />
    </DialogLayer>
  );
}

interface MenuItemProps {
  Icon: LucideIcon;
  color: string;
  iconColor?: string;
  label: string;
  accessibleName?: string;
  onPress: () => void;
}

function MenuItem({
  Icon,
  color,
  iconColor = color,
  label,
  accessibleName,
  onPress,
}: MenuItemProps) {
  return (
    <button
      type="button"
      aria-label={accessibleName === label ? undefined : accessibleName}
      onClick={onPress}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 13,
        width: '100%',
        padding: '13px 0',
        border: 'none',
        background: 'transparent',
        textAlign: 'left',
        cursor: 'pointer',
      }}
    >
      <Icon size={19} color={iconColor} aria-hidden style={{ flexShrink: 0 }} />
      <span
        style={{
          fontFamily: FONTS.displayMedium,
          fontSize: 16,
          color,
          overflowWrap: 'anywhere',
        }}
      >
        {label}
      </span>
    </button>
  );
}
