import { CONFIG } from '../../foundation/config';
import type { Language } from '../../foundation/catalogue';
import { LANGUAGE } from '../../foundation/language';
import { collectionLink, noteLink } from '../../foundation/links';
import { translate } from '../../foundation/text';

export interface Invitation {
  title: string;
  kind: 'document' | 'collection';
  id: string;
  /** The public link of a note, when it has one. */
  webUrl: string | null;
  /** The recipient's name, when the invitation is for someone. */
  name: string | null;
}

export const noteDeepLink = noteLink;
export const collectionDeepLink = collectionLink;

function titleOf(invitation: Invitation, language: Language): string {
  return invitation.title || translate(language, 'invite.untitled');
}

export function inviteSubject(invitation: Invitation, language: Language = LANGUAGE): string {
  const key = invitation.kind === 'collection' ? 'invite.subjectCollection' : 'invite.subject';
  return translate(language, key, { title: titleOf(invitation, language) });
}

export function inviteMessage(
  invitation: Invitation,
  language: Language = LANGUAGE,
  publicUrl: string | null = CONFIG.publicUrl,
): string {
  const title = titleOf(invitation, language);
  const collection = invitation.kind === 'collection';
  const firstName = (invitation.name ?? '').trim().split(/\s+/)[0] ?? '';
  const greeting = firstName
    ? translate(language, collection ? 'invite.greetingCollection' : 'invite.greeting', {
        name: firstName,
        title,
      })
    : translate(language, collection ? 'invite.openingCollection' : 'invite.opening', { title });
  const link = collection ? collectionDeepLink(invitation.id) : noteDeepLink(invitation.id);
  const lines = [greeting, '', translate(language, 'invite.openInApp', { link })];
  if (invitation.webUrl)
    lines.push(translate(language, 'invite.openInBrowser', { link: invitation.webUrl }));
  if (publicUrl) lines.push('', translate(language, 'invite.download', { link: publicUrl }));
  return lines.join('\n');
}

/** The mail link of an invitation to `email`. */
export function mailtoLink(email: string, subject: string, message: string): string {
  return `mailto:${encodeURIComponent(email)}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(message)}`;
}
