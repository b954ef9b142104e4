import { NetworkError } from './errors';
import { t } from './text';

/** Lower-case fragments of the failure texts that mean a request never reached the server. */
export const TRANSIENT_FRAGMENTS: readonly string[] = [
  'network connection was lost',
  'network request failed',
  'the request timed out',
  'timed out',
  'software caused connection abort',
  'connection appears to be offline',
  'could not connect to the server',
  'unable to resolve host',
  'failed to connect',
  'failed to fetch',
  'load failed',
  'networkerror',
];

/** The message of a failure, or the text form of anything else that was thrown. */
export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (failure === null || failure === undefined) return '';
  return String(failure);
}

/** True for a NetworkError and for any failure whose text names a lost or refused connection. */
export function isTransientNetworkError(failure: unknown): boolean {
  if (failure instanceof NetworkError) return true;
  const text = failureText(failure).toLowerCase();
  return TRANSIENT_FRAGMENTS.some((fragment) => text.includes(fragment));
}

export function networkErrorMessage(): string {
  return t('network.lost');
}

export interface RetryOptions {
  attempts?: number;
  delayMs?: number;
}

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * Runs `operation`, running it again after `delayMs` when it fails for a transient network
 * reason. Any other failure ends the run at once; when every attempt failed transiently the
 * result is a NetworkError carrying the last failure as its cause.
 */
export async function withNetworkRetry<T>(
  operation: () => Promise<T>,
  { attempts = 2, delayMs = 400 }: RetryOptions = {},
): Promise<T> {
  // At least one attempt: a retry wrapper that never tries would report a loss that never happened.
  const total = Math.max(1, attempts);
  let last: unknown;
  for (let attempt = 1; attempt <= total; attempt++) {
    try {
      return await operation();
    } catch (failure) {
      if (!isTransientNetworkError(failure)) throw failure;
      last = failure;
      if (attempt < total) await pause(delayMs);
    }
  }
  throw new NetworkError(networkErrorMessage(), { cause: last });
}

/** The result of a deadline race that the deadline won. No operation returns it. */
export const PENDING: unique symbol = Symbol('PENDING');
export type Pending = typeof PENDING;

/**
 * Races `promise` against a timer of `ms`: the promise's value or failure when it settles first,
 * otherwise PENDING. The caller keeps `promise` and may still await it afterwards.
 */
export function withDeadline<T>(promise: Promise<T>, ms: number): Promise<T | Pending> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => resolve(PENDING), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (failure: unknown) => {
        clearTimeout(timer);
        reject(failure);
      },
    );
  });
}
