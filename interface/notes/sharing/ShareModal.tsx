import { Plus, Send, UserPlus, X } from 'lucide-react';
import { useId, type CSSProperties } from 'react';
import { BusyIndicator } from '../../foundation/BusyIndicator';
import { chooseAction, confirmDestructive, notify } from '../../foundation/dialogs';
import { FONTS } from '../../foundation/fonts';
import type { OutlineUser } from '../../foundation/outlineTypes';
import { t } from '../../foundation/text';
import { useTheme, type Palette } from '../../foundation/theme';
import { BrowserSheet } from '../browser/BrowserSheet';
import { inviteMessage, type Invitation } from './invitation';
import { sendInvite } from './sendInvite';
import { PERMISSION_LABELS, avatarInitial, type Member, type ShareTarget } from './shareRules';
import { useMembers, useShare } from './useSharing';

export interface ShareModalProps {
  visible: boolean;
  target: ShareTarget | null;
  onClose: () => void;
}

function Avatar({ user, palette }: { user: OutlineUser; palette: Palette }) {
  return (
    <span
      aria-hidden
      style={{
        width: 28,
        height: 28,
        borderRadius: 14,
        border: `1px solid ${palette.rule}`,
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
        flexShrink: 0,
        fontFamily: FONTS.mono,
        fontSize: 12,
      }}
    >
      {avatarInitial(user)}
    </span>
  );
}

function PersonText({ user, palette }: { user: OutlineUser; palette: Palette }) {
  const line: CSSProperties = {
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    whiteSpace: 'nowrap',
  };
  return (
    <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}>
      <span style={{ ...line, fontSize: 14 }}>{user.name}</span>
      {user.email ? (
        <span style={{ ...line, fontFamily: FONTS.mono, fontSize: 11, color: palette.subtle }}>
          {user.email}
        </span>
      ) : null}
    </span>
  );
}

/** Who can see a note or a collection, how to invite more people, and a note's public link. */
export function ShareModal({ visible, target, onClose }: ShareModalProps) {
  const palette = useTheme();
  const titleId = useId();
  const members = useMembers(target, visible);
  const isNote = target?.kind === 'document';
  const share = useShare(isNote ? target.id : null, visible && isNote);
  if (!visible || !target) return null;

  const working = members.status === 'working' || share.status === 'working';
  const scope = isNote ? 'share.permissionScopeNote' : 'share.permissionScopeCollection';
  const askPermission = (user: OutlineUser, then: (permission: string) => void) =>
    chooseAction({
      title: user.name,
      message: t(scope),
      choices: [
        { label: t('share.permissionWriteChoice'), onPress: () => then('read_write') },
        { label: t('share.permissionReadChoice'), onPress: () => then('read') },
      ],
      cancelLabel: t('common.cancel'),
    });

  const invite = async (recipient: OutlineUser | null) => {
    const invitation: Invitation = {
      title: target.title,
      kind: target.kind,
      id: target.id,
      webUrl: isNote && share.share ? share.share.url : null,
      name: recipient?.name ?? null,
    };
    if (await sendInvite(invitation, recipient?.email ?? null)) {
      notify(t('share.copied'), inviteMessage(invitation));
    }
  };

  const iconButton: CSSProperties = {
    border: 'none',
    background: 'none',
    color: palette.ink,
    padding: 6,
    cursor: 'pointer',
    display: 'inline-flex',
  };
  const row: CSSProperties = { display: 'flex', alignItems: 'center', gap: 10, padding: '6px 0' };

  const memberRow = (member: Member) => {
    const { user, permission } = member;
    const permissionText = t(PERMISSION_LABELS[permission]);
    return (
      <div key={user.id} style={row} role="listitem">
        <Avatar user={user} palette={palette} />
        <PersonText user={user} palette={palette} />
        <button
          type="button"
          aria-label={t('share.notifyUser', { name: user.name })}
          onClick={() => void invite(user)}
          style={iconButton}
        >
          <Send size={16} aria-hidden />
        </button>
        <button
          type="button"
          aria-label={t('share.permissionOf', { name: user.name, permission: permissionText })}
          disabled={working || permission === 'admin'}
          onClick={() => askPermission(user, (chosen) => void members.setPermission(user, chosen))}
          style={{ ...iconButton, fontFamily: FONTS.mono, fontSize: 12, color: palette.accent }}
        >
          {permissionText}
        </button>
        <button
          type="button"
          aria-label={t('share.removeUser', { name: user.name })}
          disabled={working}
          onClick={() =>
            confirmDestructive({
              title: t('share.removeTitle'),
              message: user.name,
              confirmLabel: t('common.remove'),
              cancelLabel: t('common.cancel'),
              onConfirm: () => void members.remove(user),
            })
          }
          style={iconButton}
        >
          <X size={16} aria-hidden />
        </button>
      </div>
    );
  };

  const shareHint = !share.own
    ? t('share.publicInherited')
    : share.share?.published
      ? t('share.publicOn')
      : share.share
        ? t('share.publicOff')
        : t('share.publicNone');
  const published = share.share?.published === true;
  const error = members.error ?? (isNote ? share.error : null);

  return (
    <BrowserSheet titleId={titleId} onClose={onClose}>
      <div style={{ padding: '4px 20px 20px', color: palette.ink }}>
        <div
          style={{
            fontFamily: FONTS.mono,
            fontSize: 11,
            letterSpacing: 1.5,
            color: palette.subtle,
          }}
        >
          {t(isNote ? 'share.label' : 'share.labelCollection')}
        </div>
        <h2
          id={titleId}
          style={{
            margin: '4px 0 12px',
            fontFamily: FONTS.display,
            fontSize: 18,
            overflow: 'hidden',
            textOverflow: 'ellipsis',
            whiteSpace: 'nowrap',
          }}
        >
          {target.title || t('common.untitled')}
        </h2>
        <label
          style={{
            display: 'flex',
            alignItems: 'center',
            gap: 8,
            padding: '8px 10px',
            borderRadius: 10,
            background: palette.field,
          }}
        >
          <UserPlus size={16} aria-hidden color={palette.subtle} />
          <input
            value={members.query}
            onChange={(event) => members.setQuery(event.target.value)}
            placeholder={t('share.invitePlaceholder')}
            aria-label={t('share.inviteFieldLabel')}
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            style={{
              flex: 1,
              border: 'none',
              background: 'none',
              outline: 'none',
              color: palette.ink,
              fontSize: 14,
            }}
          />
          {members.searching ? <BusyIndicator color={palette.accent} /> : null}
        </label>
        <div role="list" style={{ maxHeight: 260, overflowY: 'auto', marginTop: 8 }}>
          {members.candidates.map((user) => (
            <div key={user.id} style={row} role="listitem">
              <Avatar user={user} palette={palette} />
              <PersonText user={user} palette={palette} />
              <button
                type="button"
                aria-label={t('share.inviteUser', { name: user.name })}
                disabled={working}
                onClick={() => askPermission(user, (chosen) => void members.invite(user, chosen))}
                style={iconButton}
              >
                <Plus size={16} aria-hidden />
              </button>
            </div>
          ))}
          {members.candidates.length > 0 ? (
            <hr
              style={{ border: 'none', borderTop: `1px solid ${palette.rule}`, margin: '6px 0' }}
            />
          ) : null}
          {members.status === 'loading' ? (
            <BusyIndicator color={palette.accent} />
          ) : members.members.length === 0 ? (
            <p style={{ fontSize: 13, color: palette.subtle, margin: '6px 0' }}>
              {t(isNote ? 'share.noMembers' : 'share.noMembersCollection')}
            </p>
          ) : (
            members.members.map(memberRow)
          )}
        </div>
        <div style={{ borderTop: `1px solid ${palette.rule}`, marginTop: 10, paddingTop: 10 }}>
          {isNote ? (
            <label style={{ ...row, cursor: 'pointer' }}>
              <span style={{ flex: 1, display: 'flex', flexDirection: 'column' }}>
                <span style={{ fontSize: 14 }}>{t('share.publicLink')}</span>
                <span style={{ fontSize: 12, color: palette.subtle }}>{shareHint}</span>
              </span>
              <input
                type="checkbox"
                role="switch"
                aria-label={t('share.publicLink')}
                checked={published}
                disabled={!share.own || working || share.status === 'loading'}
                onChange={(event) => void share.switchTo(event.target.checked)}
                style={{ width: 20, height: 20, accentColor: palette.accent }}
              />
            </label>
          ) : null}
          <div style={{ ...row, justifyContent: 'space-between' }}>
            <button
              type="button"
              disabled={working}
              onClick={() => void invite(null)}
              style={{ ...iconButton, color: palette.accent, fontSize: 14 }}
            >
              {t('share.invite')}
            </button>
            {isNote && share.share && share.own ? (
              <button
                type="button"
                disabled={working}
                onClick={() =>
                  confirmDestructive({
                    title: t('share.revokeTitle'),
                    message: t('share.revokeMessage'),
                    confirmLabel: t('share.revoke'),
                    cancelLabel: t('common.cancel'),
                    onConfirm: () => void share.revoke(),
                  })
                }
                style={{ ...iconButton, color: palette.danger, fontSize: 14 }}
              >
                {t('share.revoke')}
              </button>
            ) : null}
          </div>
          <p
            style={{
              fontFamily: FONTS.mono,
              fontSize: 10,
              color: palette.subtle,
              margin: '4px 0 0',
            }}
          >
            {t(isNote ? 'share.note' : 'share.noteCollection')}
          </p>
        </div>
        {error ? (
          <p role="alert" style={{ color: palette.danger, fontSize: 13, margin: '10px 0 0' }}>
            {error}
          </p>
        ) : null}
      </div>
    </BrowserSheet>
  );
}
