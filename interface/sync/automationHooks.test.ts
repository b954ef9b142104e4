// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AUTOMATION_GLOBAL, exposeAutomationHooks, type AutomationHooks } from './automationHooks';
import { subscribeLive } from './liveChannel';

const removers: (() => void)[] = [];
afterEach(() => removers.splice(0).forEach((remove) => remove()));

/** A stand-in for the page's global object with the given navigator. */
const scopeWith = (navigator: unknown) => ({ navigator }) as unknown as typeof globalThis;

describe('automation hooks', () => {
  it.each([
    ['no navigator', undefined],
    ['a navigator without the flag', {}],
    ['webdriver false', { webdriver: false }],
    ['webdriver as a text', { webdriver: 'true' }],
  ])('are not exposed with %s', (_, navigator) => {
    const scope = scopeWith(navigator);
    expect(exposeAutomationHooks(scope)).toBe(false);
    expect(AUTOMATION_GLOBAL in scope).toBe(false);
  });

  it('deliver nudges of the named kind, or of no kind for anything else, under WebDriver', () => {
    const scope = scopeWith({ webdriver: true });
    expect(exposeAutomationHooks(scope)).toBe(true);
    const hooks = (scope as unknown as Record<string, AutomationHooks>)[AUTOMATION_GLOBAL]!;
    const heard = vi.fn();
    removers.push(subscribeLive(heard));
    hooks.nudge('documents');
    hooks.nudge('collections');
    hooks.nudge('everything');
    hooks.nudge();
    expect(heard.mock.calls).toEqual([['documents'], ['collections'], [undefined], [undefined]]);
  });
});
