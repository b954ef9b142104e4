// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NetworkError, OutlineHttpError } from './errors';
import { LANGUAGE } from './language';
import {
  isTransientNetworkError,
  networkErrorMessage,
  PENDING,
  withDeadline,
  withNetworkRetry,
} from './network';
import { translate } from './text';

describe('isTransientNetworkError', () => {
  it.each([
    [new TypeError('Failed to fetch'), true],
    ['TypeError: Failed to fetch', true],
    ['Load failed', true],
    [new Error('The request timed out.'), true],
    [new Error('The network connection was lost.'), true],
    ['Network request failed', true],
    ['Software caused connection abort', true],
    ['The Internet connection appears to be offline.', true],
    ['Could not connect to the server.', true],
    ['Unable to resolve host "outline.example"', true],
    ['Failed to connect to 127.0.0.1 port 9', true],
    ['NetworkError when attempting to fetch resource.', true],
    [new NetworkError('anything'), true],
    [new OutlineHttpError('documents.info', 502), false],
    ['Outline documents.info failed (HTTP 502)', false],
    [new Error('Sessione scaduta. Accedi di nuovo.'), false],
    [null, false],
    [undefined, false],
    [42, false],
  ])('%j is transient: %s', (failure, expected) => {
    expect(isTransientNetworkError(failure)).toBe(expected);
  });
});

it('words the network failure with the catalogue', () => {
  expect(networkErrorMessage()).toBe(translate(LANGUAGE, 'network.lost'));
});

describe('withNetworkRetry', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('returns the success after one 400 ms pause when the first attempt fails to fetch', async () => {
    const operation = vi
      .fn<() => Promise<string>>()
      .mockRejectedValueOnce(new TypeError('Failed to fetch'))
      .mockResolvedValueOnce('ok');
    const result = withNetworkRetry(operation);
    await vi.advanceTimersByTimeAsync(399);
    expect(operation).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    await expect(result).resolves.toBe('ok');
    expect(operation).toHaveBeenCalledTimes(2);
  });

  it('rethrows any other failure at once, without a pause', async () => {
    const failure = new OutlineHttpError('documents.update', 500);
    const operation = vi.fn(() => Promise.reject(failure));
    await expect(withNetworkRetry(operation)).rejects.toBe(failure);
    expect(operation).toHaveBeenCalledTimes(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('fails with a NetworkError carrying the last failure when every attempt fails', async () => {
    const failures = [new Error('Load failed'), new Error('timed out')];
    let call = 0;
    const operation = vi.fn(() => Promise.reject(failures[call++]));
    const result = withNetworkRetry(operation, { attempts: 2, delayMs: 50 });
    const settled = result.catch((error: unknown) => error);
    await vi.runAllTimersAsync();
    const error = await settled;
    expect(error).toBeInstanceOf(NetworkError);
    expect((error as NetworkError).message).toBe(networkErrorMessage());
    expect((error as NetworkError).cause).toBe(failures[1]);
    expect(operation).toHaveBeenCalledTimes(2);
  });

  it('pauses between attempts but not after the last', async () => {
    const operation = vi.fn(() => Promise.reject(new Error('Failed to fetch')));
    const result = withNetworkRetry(operation, { attempts: 3, delayMs: 100 }).catch(
      (e: unknown) => e,
    );
    await vi.advanceTimersByTimeAsync(200);
    expect(operation).toHaveBeenCalledTimes(3);
    expect(await result).toBeInstanceOf(NetworkError);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('still tries once when asked for no attempts', async () => {
    await expect(withNetworkRetry(async () => 'ok', { attempts: 0 })).resolves.toBe('ok');
  });
});

describe('withDeadline', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const later = <T>(ms: number, value: T, fail = false) =>
    new Promise<T>((resolve, reject) =>
      setTimeout(() => (fail ? reject(value) : resolve(value)), ms),
    );

  it('gives PENDING when the deadline comes first; the value can still be awaited', async () => {
    const work = later(2000, 'user');
    const raced = withDeadline(work, 1200);
    await vi.advanceTimersByTimeAsync(1200);
    await expect(raced).resolves.toBe(PENDING);
    await vi.advanceTimersByTimeAsync(800);
    await expect(work).resolves.toBe('user');
  });

  it('passes on a value that comes first and clears the timer', async () => {
    const raced = withDeadline(later(10, 'user'), 1200);
    await vi.advanceTimersByTimeAsync(10);
    await expect(raced).resolves.toBe('user');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('passes on a failure that comes first', async () => {
    const failure = new Error('boom');
    const raced = withDeadline(later(10, failure, true), 1200).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(10);
    expect(await raced).toBe(failure);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('ignores a failure that comes after the deadline', async () => {
    const work = later(50, new Error('late'), true);
    work.catch(() => undefined);
    const raced = withDeadline(work, 10);
    await vi.advanceTimersByTimeAsync(50);
    await expect(raced).resolves.toBe(PENDING);
  });
});
