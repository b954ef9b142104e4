import { desktopOpenExternal } from '../../foundation/bridge';
import { inviteMessage, inviteSubject, mailtoLink, type Invitation } from './invitation';

/** How an invitation can leave the device; the desktop's are given by default. */
export interface InviteChannels {
  /** Opens a mail link in the user's mail program; false when it could not. */
  openLink: (url: string) => Promise<boolean>;
  /** The system share sheet, when the platform has one. */
  share?: (text: string, title: string) => Promise<void>;
  copy: (text: string) => Promise<void>;
}

/** Copies through the page's clipboard, or through a selected text field where that is refused. */
async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    // Refused without a recent press, or no clipboard object: the older way below.
  }
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  document.body.appendChild(field);
  field.select();
  const copied = document.execCommand('copy');
  field.remove();
  if (!copied) throw new Error('copy refused');
}

function systemShare(): InviteChannels['share'] {
  const nav = globalThis.navigator as Navigator | undefined;
  if (!nav || typeof nav.share !== 'function') return undefined;
  return (text, title) => nav.share({ text, title });
}

export const DESKTOP_CHANNELS: InviteChannels = {
  openLink: (url) => desktopOpenExternal(url).catch(() => false),
  get share() {
    return systemShare();
  },
  copy: copyText,
};

/** Shares a text with the share sheet, else copies it; false when even copying failed. */
export async function shareText(
  text: string,
  title: string,
  channels: InviteChannels = DESKTOP_CHANNELS,
): Promise<boolean> {
  if (channels.share) {
    try {
      await channels.share(text, title);
      return true;
    } catch {
      // Falls back to the clipboard.
    }
  }
  try {
    await channels.copy(text);
    return true;
  } catch {
    return false;
  }
}

/**
 * Sends an invitation: a mail to the address when there is one and the mail program opens,
 * else the share sheet, else the clipboard. True when the invitation left the device.
 */
export async function sendInvite(
  invitation: Invitation,
  email: string | null | undefined,
  channels: InviteChannels = DESKTOP_CHANNELS,
): Promise<boolean> {
  const subject = inviteSubject(invitation);
  const message = inviteMessage(invitation);
  if (email) {
    try {
      if (await channels.openLink(mailtoLink(email, subject, message))) return true;
    } catch {
      // Falls through to sharing the text.
    }
  }
  return shareText(message, subject, channels);
}
