import type { ForwardingResult } from './bridge';
import { OutlineHttpError, UnauthorizedError } from './errors';
import type { OutlineCollection, Policy } from './outlineTypes';

export interface DecodedAnswer {
  data: unknown;
  policies: Policy[];
}

function member(value: unknown, name: string): unknown {
  return value !== null && typeof value === 'object'
    ? (value as Record<string, unknown>)[name]
    : undefined;
}

/** Turns the host's answer to an Outline call into its data and policies, or the matching error. */
export function decodeAnswer(method: string, answer: ForwardingResult): DecodedAnswer {
  const status = member(answer, 'status');
  const body = member(answer, 'body');
  if (typeof status !== 'number') throw new OutlineHttpError(method, 0);
  if (status === 401) throw new UnauthorizedError();
  if (status < 200 || status >= 300)
    throw new OutlineHttpError(method, status, member(body, 'message'));
  if (status === 204) return { data: null, policies: [] };
  const policies = member(body, 'policies');
  return {
    data: member(body, 'data'),
    policies: Array.isArray(policies) ? (policies as Policy[]) : [],
  };
}

/**
 * Copies of the items with `canManage` and `canDelete` added: both true for an item that no policy
 * names, otherwise true exactly when the policy's `update` or `delete` ability is the boolean true.
 */
export function withAbilities<T extends { id: string }>(
  items: readonly T[],
  policies: readonly Policy[],
): (T & { canManage: boolean; canDelete: boolean })[] {
  const abilities = new Map<unknown, unknown>(
    policies.map((policy) => [member(policy, 'id'), member(policy, 'abilities')]),
  );
  return items.map((item) => {
    if (!abilities.has(item.id)) return { ...item, canManage: true, canDelete: true };
    const granted = abilities.get(item.id);
    return {
      ...item,
      canManage: member(granted, 'update') === true,
      canDelete: member(granted, 'delete') === true,
    };
  });
}

/** A collection without a team permission is visible to its members only. */
export function isPrivateCollection(collection: Pick<OutlineCollection, 'permission'>): boolean {
  return !collection.permission;
}
