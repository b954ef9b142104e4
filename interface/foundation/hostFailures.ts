import hostNetworkErrors from '../../host/network-errors.json';
import { NetworkError } from './errors';
import { failureText, networkErrorMessage } from './network';

/**
 * Texts with which the host turns down a forwarded call for its own reasons (no sign-in, a
 * refused or malformed token answer). They can quote a server's message, so they are recognised
 * by their start before any network fragment is looked for.
 */
const HOST_REFUSAL_PREFIXES: readonly string[] = [
  'Non autenticato.',
  'Token endpoint ',
  'Sessione scaduta',
  'Risposta senza access_token.',
];

// The host's list of the texts its HTTP client produces when a server cannot be reached; the
// host's tests produce each of them for real.
const NETWORK_FRAGMENTS: readonly string[] = hostNetworkErrors.failures.map((entry) =>
  entry.fragment.toLowerCase(),
);

/** True when a host error text means that the server could not be reached. */
export function isHostNetworkFailure(text: string): boolean {
  if (HOST_REFUSAL_PREFIXES.some((prefix) => text.startsWith(prefix))) return false;
  const lower = text.toLowerCase();
  return NETWORK_FRAGMENTS.some((fragment) => lower.includes(fragment));
}

/**
 * The error to raise for a rejected host call: a NetworkError when the host could not reach the
 * server, otherwise the host's own text as an error object (the host rejects with plain strings).
 */
export function errorFromHostRejection(rejection: unknown): Error {
  const text = failureText(rejection);
  if (isHostNetworkFailure(text))
    return new NetworkError(networkErrorMessage(), { cause: rejection });
  return rejection instanceof Error ? rejection : new Error(text);
}
