import { desktopApi } from './bridge';
import { errorFromHostRejection } from './hostFailures';
import { decodeAnswer, withAbilities, type DecodedAnswer } from './outlineAnswer';
import type {
  AttachmentUpload,
  ManagedCollection,
  MemberList,
  OutlineCollection,
  OutlineDocument,
  OutlineUser,
  SearchHit,
  StructureNode,
} from './outlineTypes';

/** The default `limit` of every paged list call. */
export const PAGE_SIZE = 25;

type Body = Record<string, unknown>;

// Members without a value are left out; a member given as null is sent as null.
function withoutAbsent(body: Body): Body {
  return Object.fromEntries(Object.entries(body).filter(([, value]) => value !== undefined));
}

/** Sends one Outline API method through the host and decodes the answer. */
async function call(method: string, body: Body): Promise<DecodedAnswer> {
  let answer;
  try {
    answer = await desktopApi(method, withoutAbsent(body));
  } catch (rejection) {
    throw errorFromHostRejection(rejection);
  }
  return decodeAnswer(method, answer);
}

async function callData<T>(method: string, body: Body): Promise<T> {
  return (await call(method, body)).data as T;
}

function listOrEmpty<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

function memberList(data: unknown): MemberList {
  const lists = (data ?? {}) as Partial<Record<keyof MemberList, unknown>>;
  return { memberships: listOrEmpty(lists.memberships), users: listOrEmpty(lists.users) };
}

export interface PageRequest {
  offset?: number;
  limit?: number;
}

export async function fetchCurrentUser(): Promise<OutlineUser | null> {
  const data = await callData<{ user?: OutlineUser | null } | null>('auth.info', {});
  return data?.user ?? null;
}

export async function listCollections(): Promise<ManagedCollection[]> {
  const { data, policies } = await call('collections.list', { limit: 100 });
  return withAbilities(listOrEmpty<OutlineCollection>(data), policies);
}

export interface NewCollection {
  name: string;
  permission?: string | null;
  icon?: string;
  color?: string;
}

export async function createCollection({
  name,
  permission,
  icon,
  color,
}: NewCollection): Promise<ManagedCollection> {
  const { data, policies } = await call('collections.create', {
    name,
    permission: permission ?? null,
    icon,
    color,
  });
  // An answer without a collection is passed on as it came.
  if (data === null || typeof data !== 'object') return data as ManagedCollection;
  const [created] = withAbilities([data as OutlineCollection], policies);
  return created as ManagedCollection;
}

export async function fetchCollectionStructure(id: string): Promise<StructureNode[]> {
  return listOrEmpty(await callData('collections.documents', { id }));
}

export function deleteCollection(id: string): Promise<unknown> {
  return callData('collections.delete', { id });
}

export async function listCollectionMembers(id: string): Promise<MemberList> {
  return memberList(await callData('collections.memberships', { id, limit: 100 }));
}

export interface DocumentListRequest extends PageRequest {
  collectionId?: string;
}

export async function listDocuments({
  collectionId,
  offset = 0,
  limit = PAGE_SIZE,
}: DocumentListRequest = {}): Promise<OutlineDocument[]> {
  return listOrEmpty(
    await callData('documents.list', {
      collectionId,
      sort: 'updatedAt',
      direction: 'DESC',
      offset,
      limit,
    }),
  );
}

export interface SearchRequest extends DocumentListRequest {
  query: string;
}

export async function searchDocuments({
  query,
  collectionId,
  offset = 0,
  limit = PAGE_SIZE,
}: SearchRequest): Promise<SearchHit[]> {
  return listOrEmpty(await callData('documents.search', { query, collectionId, offset, limit }));
}

export async function listSharedWithMe({
  offset = 0,
  limit = PAGE_SIZE,
}: PageRequest = {}): Promise<OutlineDocument[]> {
  const data = await callData<{ documents?: unknown } | null>('userMemberships.list', {
    offset,
    limit,
  });
  return listOrEmpty(data?.documents);
}

export function fetchDocumentById(id: string): Promise<OutlineDocument> {
  return callData('documents.info', { id });
}

export interface DocumentFields {
  title?: string;
  text?: string;
  /** Write only over this revision: Outline answers 409 and changes nothing when it moved on. */
  lastRevision?: number;
}

export function updateDocumentById(id: string, fields: DocumentFields): Promise<OutlineDocument> {
  const { title, text, lastRevision } = fields;
  return callData('documents.update', { id, title, text, lastRevision });
}

export interface NewDocument {
  title: string;
  text: string;
  collectionId?: string | null;
  parentDocumentId?: string | null;
}

export function createDocument({
  title,
  text,
  collectionId,
  parentDocumentId,
}: NewDocument): Promise<OutlineDocument> {
  return callData('documents.create', {
    title,
    text,
    collectionId,
    parentDocumentId,
    publish: true,
  });
}

export function deleteDocument(id: string): Promise<unknown> {
  return callData('documents.delete', { id });
}

export async function listDocumentMembers(id: string): Promise<MemberList> {
  return memberList(await callData('documents.memberships', { id }));
}

export async function searchUsers(query: string): Promise<OutlineUser[]> {
  return listOrEmpty(await callData('users.list', { query, limit: 10 }));
}

export interface NewAttachment {
  name: string;
  contentType: string;
  size: number;
  documentId?: string;
}

export function createAttachment({
  name,
  contentType,
  size,
  documentId,
}: NewAttachment): Promise<AttachmentUpload> {
  return callData('attachments.create', {
    name,
    contentType,
    size,
    documentId,
    preset: 'documentAttachment',
  });
}
