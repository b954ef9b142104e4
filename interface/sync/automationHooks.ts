import { nudgeKind } from './liveRules';
import { announceNudge } from './liveChannel';

// Hooks for tools that drive the app through WebDriver. A page under automation
// (`navigator.webdriver`) gets `__TARN_AUTOMATION__.nudge(kind)`, which delivers a live nudge
// exactly as a live change message does, so a driven test sees a poll now instead of after the
// poll interval. Nothing is exposed to a page that is not under automation.

export const AUTOMATION_GLOBAL = '__TARN_AUTOMATION__';

export interface AutomationHooks {
  /** Brings the next poll of every poller that listens for `kind` forward. */
  nudge(kind?: unknown): void;
}

/** Installs the hooks on `scope` when its navigator reports automation; true when it did. */
export function exposeAutomationHooks(scope: typeof globalThis = globalThis): boolean {
  if (scope.navigator?.webdriver !== true) return false;
  const hooks: AutomationHooks = Object.freeze({
    nudge: (kind?: unknown) => announceNudge(nudgeKind(kind)),
  });
  Object.defineProperty(scope, AUTOMATION_GLOBAL, { value: hooks, configurable: false });
  return true;
}
