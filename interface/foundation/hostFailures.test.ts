// @vitest-environment node
import { describe, expect, it } from 'vitest';
import hostNetworkErrors from '../../host/network-errors.json';
import { NetworkError } from './errors';
import { errorFromHostRejection, isHostNetworkFailure } from './hostFailures';
import { LANGUAGE } from './language';
import { translate } from './text';

describe('isHostNetworkFailure', () => {
  it.each(hostNetworkErrors.failures.map((entry) => [entry.failure, entry.example]))(
    '%s: %j means the server could not be reached',
    (_, example) => {
      expect(isHostNetworkFailure(example)).toBe(true);
    },
  );

  it.each(hostNetworkErrors.failures.map((entry) => [entry.fragment]))(
    'matches %j whatever its letter case',
    (fragment) => {
      expect(isHostNetworkFailure(`x ${fragment.toUpperCase()} y`)).toBe(true);
      expect(isHostNetworkFailure(fragment.toLowerCase())).toBe(true);
    },
  );

  it.each([
    'Non autenticato.',
    'Token endpoint 400 Bad Request: invalid_request',
    'Token endpoint 502 Bad Gateway: errore sconosciuto',
    'Token endpoint 400 Bad Request: Connection timed out after 10001 milliseconds',
    'Sessione scaduta: nessun refresh token.',
    'Risposta senza access_token.',
    'TARN_RICH_API_URL non configurato.',
    'Bridge desktop non disponibile.',
    'Outline documents.info failed (HTTP 502)',
    'Command tarn_api missing required key body',
    '',
  ])('%j is not a network failure', (text) => {
    expect(isHostNetworkFailure(text)).toBe(false);
  });
});

describe('errorFromHostRejection', () => {
  const example = hostNetworkErrors.failures[0]?.example ?? '';

  it('raises a NetworkError for a host text of an unreachable server', () => {
    const error = errorFromHostRejection(example);
    expect(error).toBeInstanceOf(NetworkError);
    expect(error.name).toBe('NetworkError');
    expect(error.message).toBe(translate(LANGUAGE, 'network.lost'));
    expect(error.cause).toBe(example);
  });

  it('judges an error object by its message', () => {
    expect(errorFromHostRejection(new Error(example))).toBeInstanceOf(NetworkError);
  });

  it('turns any other host text into an error with that text', () => {
    const error = errorFromHostRejection('Non autenticato.');
    expect(error).not.toBeInstanceOf(NetworkError);
    expect(error.message).toBe('Non autenticato.');
  });

  it('passes any other error object on as it is', () => {
    const original = new Error('Bridge desktop non disponibile.');
    expect(errorFromHostRejection(original)).toBe(original);
  });
});
