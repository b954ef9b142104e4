import { liveSocketUrl } from '../sync/liveRules';
import { desktopBackend, type ForwardingResult } from './bridge';
import { DESKTOP_CONFIG } from './config';
import { BackendHttpError } from './errors';
import { errorFromHostRejection } from './hostFailures';

// The companion backend's routes, reached through the host's `tarn_backend` command: public
// share links, the members of documents and collections, and the live channel's ticket.

/** A document's public link as the backend describes it. */
export interface Share {
  id: string;
  documentId: string;
  /** Anyone with the link can read the document. */
  published: boolean;
  url: string;
}

export type MemberPermission = 'read' | 'read_write';

function member(value: unknown, name: string): unknown {
  return value !== null && typeof value === 'object'
    ? (value as Record<string, unknown>)[name]
    : undefined;
}

async function forward(route: string, body: Record<string, unknown>): Promise<ForwardingResult> {
  try {
    return await desktopBackend(route, 'POST', body);
  } catch (rejection) {
    throw errorFromHostRejection(rejection);
  }
}

/** The decoded answer of a route, or the error for a refusal. */
export function decodeBackendAnswer(route: string, answer: ForwardingResult): unknown {
  if (typeof answer.status !== 'number' || answer.status < 200 || answer.status > 299) {
    const status = typeof answer.status === 'number' ? answer.status : 0;
    throw new BackendHttpError(route, status, member(answer.body, 'error'));
  }
  return answer.body;
}

async function send(route: string, body: Record<string, unknown>): Promise<unknown> {
  return decodeBackendAnswer(route, await forward(route, body));
}

function shareIn(answer: unknown): Share | null {
  return (member(answer, 'share') ?? null) as Share | null;
}

export async function fetchShare(documentId: string): Promise<Share | null> {
  return shareIn(await send('shares/info', { documentId }));
}

export async function createShare(documentId: string): Promise<Share | null> {
  return shareIn(await send('shares/create', { documentId }));
}

export async function updateShare(
  documentId: string,
  shareId: string,
  published: boolean,
): Promise<Share | null> {
  return shareIn(await send('shares/update', { documentId, shareId, published }));
}

export async function revokeShare(documentId: string, shareId: string): Promise<void> {
  await send('shares/revoke', { documentId, shareId });
}

/** Adds a member to a document, or changes the permission of one who is already there. */
export async function addMember(
  documentId: string,
  userId: string,
  permission: MemberPermission,
): Promise<void> {
  await send('members/add', { documentId, userId, permission });
}

export async function removeMember(documentId: string, userId: string): Promise<void> {
  await send('members/remove', { documentId, userId });
}

/** Adds a member to a collection, or changes the permission of one who is already there. */
export async function addCollectionMember(
  collectionId: string,
  userId: string,
  permission: MemberPermission,
): Promise<void> {
  await send('collections/members/add', { collectionId, userId, permission });
}

export async function removeCollectionMember(collectionId: string, userId: string): Promise<void> {
  await send('collections/members/remove', { collectionId, userId });
}

/**
 * The address of a live socket with a fresh ticket, or null when there is no live channel for
 * now: no backend configured (then the host is not asked), a refused sign-in, or no ticket.
 * A failure of the host call itself is passed on.
 */
export async function createLiveTicket(
  richApiUrl: string = DESKTOP_CONFIG?.richApiUrl ?? '',
): Promise<string | null> {
  if (!richApiUrl) return null;
  const answer = await forward('live/ticket', {});
  if (answer.status === 401) return null;
  const ticket = member(answer.body, 'ticket');
  return typeof ticket === 'string' && ticket !== '' ? liveSocketUrl(richApiUrl, ticket) : null;
}
