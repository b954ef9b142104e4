// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  announceConnection,
  announceNudge,
  isLiveWanted,
  onLiveWantedChange,
  setLiveActive,
  subscribeLive,
  watchLive,
} from './liveChannel';

const removers: (() => void)[] = [];
function keep(remove: () => void) {
  removers.push(remove);
  return remove;
}

afterEach(() => {
  removers.splice(0).forEach((remove) => remove());
  setLiveActive(false);
  announceConnection(false);
  vi.restoreAllMocks();
});

describe('nudges', () => {
  it('reach every subscriber until it unsubscribes', () => {
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = keep(subscribeLive(first));
    keep(subscribeLive(second));
    announceNudge('documents');
    stopFirst();
    announceNudge(undefined);
    expect(first.mock.calls).toEqual([['documents']]);
    expect(second.mock.calls).toEqual([['documents'], [undefined]]);
  });

  it('still reach the others when one subscriber throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const after = vi.fn();
    keep(
      subscribeLive(() => {
        throw new Error('broken');
      }),
    );
    keep(subscribeLive(after));
    announceNudge('collections');
    expect(after).toHaveBeenCalledWith('collections');
  });
});

describe('connection watchers', () => {
  it('hear changes only', () => {
    const watcher = vi.fn();
    keep(watchLive(watcher));
    announceConnection(true);
    announceConnection(true);
    announceConnection(false);
    expect(watcher.mock.calls).toEqual([[true], [false]]);
  });
});

describe('wanted', () => {
  it('while active with at least one subscriber, re-evaluated on every change', () => {
    const reevaluated = vi.fn();
    keep(onLiveWantedChange(reevaluated));
    setLiveActive(true);
    expect(isLiveWanted()).toBe(false);
    const stop = keep(subscribeLive(() => undefined));
    expect(isLiveWanted()).toBe(true);
    setLiveActive(false);
    expect(isLiveWanted()).toBe(false);
    stop();
    expect(reevaluated).toHaveBeenCalledTimes(4);
  });
});
