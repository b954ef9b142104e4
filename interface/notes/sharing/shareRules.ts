import type { Share } from '../../foundation/backend';
import type { MemberList, OutlineUser } from '../../foundation/outlineTypes';
import type { TextKey } from '../../foundation/catalogue';

/** What the dialog is opened for: a note or a collection. */
export interface ShareTarget {
  kind: 'document' | 'collection';
  id: string;
  /** May be empty. */
  title: string;
}

export type Permission = 'read' | 'read_write' | 'admin';

export interface Member {
  user: OutlineUser;
  permission: Permission;
}

function permissionOf(value: string): Permission {
  return value === 'read' || value === 'admin' ? value : 'read_write';
}

/** The memberships in Outline's order, each with its user; one whose user is missing is dropped. */
export function pairMembers(list: MemberList): Member[] {
  const users = new Map(list.users.map((user) => [user.id, user]));
  return list.memberships.flatMap((membership) => {
    const user = users.get(membership.userId);
    return user ? [{ user, permission: permissionOf(membership.permission) }] : [];
  });
}

/** Search results without the people who are members already. */
export function candidatesOf(
  found: readonly OutlineUser[],
  members: readonly Member[],
): OutlineUser[] {
  const taken = new Set(members.map((member) => member.user.id));
  return found.filter((user) => !taken.has(user.id));
}

/** The permission sent for a choice: read only, or read and write for anything else. */
export function sentPermission(chosen: string): 'read' | 'read_write' {
  return chosen === 'read' ? 'read' : 'read_write';
}

export const PERMISSION_LABELS: Readonly<Record<Permission, TextKey>> = {
  read: 'share.permissionRead',
  read_write: 'share.permissionWrite',
  admin: 'share.permissionAdmin',
};

/** The letter in a person's circle: of the name, else of the e-mail, else "?". */
export function avatarInitial(user: OutlineUser): string {
  const source = user.name.trim() || (user.email ?? '').trim();
  return (Array.from(source)[0] ?? '?').toUpperCase();
}

/**
 * Whether the note's link is its own: no link, a link naming no document, or one naming this
 * note. A link of another document is inherited from a note that contains this one.
 */
export function ownsShare(share: Share | null, noteId: string): boolean {
  return !share || !share.documentId || share.documentId === noteId;
}

/** The debounced query is searched for only from two characters on. */
export const MIN_QUERY_LENGTH = 2;
