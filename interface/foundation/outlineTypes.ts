// Outline objects, by the fields the interface reads. Outline sends more; nothing else is relied on.

export interface OutlineUser {
  id: string;
  name: string;
  email?: string | null;
}

export interface OutlineCollection {
  id: string;
  name: string;
  /** Absent, null or empty for a private collection; a team permission otherwise. */
  permission?: string | null;
  icon?: string | null;
  color?: string | null;
}

/** A collection with the abilities that Outline's policies grant the user on it. */
export interface ManagedCollection extends OutlineCollection {
  canManage: boolean;
  canDelete: boolean;
}

export interface OutlineDocument {
  id: string;
  title: string;
  /** The Markdown body, without the title. */
  text: string;
  revision?: number | null;
  /** An emoji, an icon name or a custom emoji id. */
  icon?: string | null;
  updatedAt: string;
  collectionId?: string | null;
  parentDocumentId?: string | null;
  createdBy?: { id: string } | null;
  deletedAt?: string | null;
}

export interface SearchHit {
  document: OutlineDocument;
  /** A snippet of the text around the match, with the match in <b>…</b>. */
  context?: string;
}

export interface StructureNode {
  id: string;
  title: string;
  icon?: string | null;
  /** Written by older servers instead of `icon`. */
  emoji?: string | null;
  children: StructureNode[];
}

export interface Membership {
  userId: string;
  permission: string;
}

export interface MemberList {
  memberships: Membership[];
  users: OutlineUser[];
}

export interface Policy {
  id: string;
  abilities: Record<string, unknown>;
}

/** Outline's answer to attachments.create: where and how to upload the file. */
export interface AttachmentUpload {
  mode?: string;
  uploadUrl?: string;
  url?: string;
  form?: Record<string, string>;
  headers?: Record<string, string>;
  attachment: { id?: string; name?: string; url: string; contentType?: string; size?: number };
}
