import { t } from './text';

/** Outline could not be reached. The only failure that sends a document into its offline path. */
export class NetworkError extends Error {
  override readonly name = 'NetworkError';

  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
  }
}

/** Outline answered 401: the sign-in has expired. */
export class UnauthorizedError extends Error {
  override readonly name = 'UnauthorizedError';

  constructor() {
    super(t('auth.expired'));
  }
}

/** Outline refused a request with a status other than 401. */
export class OutlineHttpError extends Error {
  override readonly name = 'OutlineHttpError';
  readonly status: number;

  constructor(method: string, status: number, serverMessage?: unknown) {
    const detail =
      typeof serverMessage === 'string' && serverMessage !== '' ? `: ${serverMessage}` : '';
    super(`Outline ${method} failed (HTTP ${status})${detail}`);
    this.status = status;
  }
}

/** The companion backend refused a request; the message is the backend's own text when it sent one. */
export class BackendHttpError extends Error {
  override readonly name = 'BackendHttpError';
  readonly status: number;

  constructor(route: string, status: number, serverError?: unknown) {
    super(
      typeof serverError === 'string' && serverError !== ''
        ? serverError
        : `Backend ${route} failed (HTTP ${status})`,
    );
    this.status = status;
  }
}

/**
 * Outline (or a proxy before it) failed on its side with a 5xx answer: trouble that passes, so a
 * write refused this way is tried again later rather than waiting for the user.
 */
export function isServerTrouble(failure: unknown): boolean {
  return failure instanceof OutlineHttpError && failure.status >= 500 && failure.status <= 599;
}

/**
 * A write refused for a reason that passes without the user changing the text: server trouble,
 * or a sign-in that expired (the user signs in again over the screens). It is tried again later.
 */
export function isPassingTrouble(failure: unknown): boolean {
  return isServerTrouble(failure) || failure instanceof UnauthorizedError;
}
