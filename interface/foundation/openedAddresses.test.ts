import { afterEach, describe, expect, it, vi } from 'vitest';

// Each test takes a fresh copy of the module: what it remembers lives as long as the page.
async function freshModule() {
  vi.resetModules();
  return import('./openedAddresses');
}

const hand = (detail: unknown) =>
  window.dispatchEvent(new CustomEvent('tarn:open-address', { detail }));

afterEach(() => {
  vi.resetModules();
});

describe('openedAddresses', () => {
  it('counts the page as opened with its own address until an address is handed over', async () => {
    const { openedWithAddress, START_ADDRESS } = await freshModule();
    expect(START_ADDRESS).toBe(location.href);
    expect(openedWithAddress()).toBe(location.href);
  });

  it('keeps the last address handed over before anything listened, for the first reader', async () => {
    const { onOpenAddress, openedWithAddress } = await freshModule();
    hand('tarn://note/first');
    hand('tarn://note/second');
    hand(42);
    expect(openedWithAddress()).toBe('tarn://note/second');

    const heard: string[] = [];
    const stop = onOpenAddress((address) => heard.push(address));
    hand('tarn://collection/c1');
    stop();
    // The listener heard only what came while it listened; the opening address stays.
    expect(heard).toEqual(['tarn://collection/c1']);
    expect(openedWithAddress()).toBe('tarn://note/second');
  });

  it('remembers again what arrives once every listener has gone', async () => {
    const { onOpenAddress, openedWithAddress } = await freshModule();
    const stopOne = onOpenAddress(() => undefined);
    const stopTwo = onOpenAddress(() => undefined);
    stopOne();
    hand('tarn://note/heard');
    expect(openedWithAddress()).toBe(location.href);
    stopTwo();
    hand('tarn://note/unheard');
    expect(openedWithAddress()).toBe('tarn://note/unheard');
  });
});
