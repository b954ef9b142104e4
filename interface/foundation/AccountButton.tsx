import { User } from 'lucide-react';
import { useAuth } from './authState';
import { confirmDestructive } from './dialogs';
import { FONTS } from './fonts';
import type { OutlineUser } from './outlineTypes';
import { t } from './text';
import { useTheme } from './theme';

/** The upper-case first character of the name, or of the email when the name is empty. */
export function userInitial(user: Pick<OutlineUser, 'name' | 'email'> | null): string {
  if (!user) return '';
  const text = (user.name || user.email || '').trim();
  const [first = ''] = Array.from(text);
  return first.toUpperCase();
}

/** A round button with the user's initial that signs out after asking. */
export function AccountButton() {
  const palette = useTheme();
  const { user, signOut } = useAuth();
  const initial = userInitial(user);
  const label = user ? t('auth.accountLabel', { name: user.name }) : t('auth.signOutLabel');

  const ask = () =>
    confirmDestructive({
      title: t('auth.signOutTitle'),
      message: user?.email || user?.name || t('auth.session'),
      confirmLabel: t('auth.signOut'),
      cancelLabel: t('common.cancel'),
      onConfirm: () => void signOut(),
    });

  return (
    <button
      type="button"
      aria-label={label}
      onClick={ask}
      // Touches up to 8 points around the circle count.
      style={{
        padding: 8,
        margin: -8,
        border: 'none',
        background: 'transparent',
        cursor: 'pointer',
      }}
    >
      <span
        style={{
          width: 26,
          height: 26,
          boxSizing: 'border-box',
          borderRadius: 13,
          border: `1px solid ${palette.rule}`,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
        }}
      >
        {initial ? (
          <span style={{ fontFamily: FONTS.monoBold, fontSize: 11, color: palette.subtle }}>
            {initial}
          </span>
        ) : (
          <User size={13} color={palette.faint} aria-hidden />
        )}
      </span>
    </button>
  );
}
