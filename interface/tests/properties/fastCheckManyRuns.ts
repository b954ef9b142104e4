// fast-check as the long property run sees it (vitest.properties.config.ts puts it in the place of
// the package): every property runs many more times than in the interface layer's quick run, until
// its own time limit, and prints how often it ran and with which seed. Everything else is the
// package itself.
import fc from 'fast-check';
import { expect } from 'vitest';

export * from 'fast-check';

const RUNS = Number(process.env.TARN_PROPERTY_RUNS ?? 1_000_000);
const TIME_LIMIT_MS = Number(process.env.TARN_PROPERTY_MS ?? 3000);
const SEED = process.env.TARN_PROPERTY_SEED;

type AnyProperty = fc.IRawProperty<unknown[]>;
type AnyParameters = fc.Parameters<unknown[]>;

function manyRuns(params: AnyParameters = {}): AnyParameters {
  return {
    ...params,
    numRuns: Math.max(params.numRuns ?? 0, RUNS),
    ...(SEED === undefined ? {} : { seed: Number(SEED) }),
    plugins: [...(params.plugins ?? []), fc.interruptAfterTimeLimit(TIME_LIMIT_MS)],
  };
}

function report(details: fc.RunDetails<unknown[]>): void {
  const name = expect.getState().currentTestName ?? 'a property';
  console.log(`[properties] ${name}: ${details.numRuns} runs, seed ${details.seed}`);
  if (details.failed) throw new Error(fc.defaultReportMessage(details));
}

export function assert(property: AnyProperty, params?: AnyParameters): void | Promise<void> {
  const details = fc.check(property, manyRuns(params));
  if (details instanceof Promise) return details.then(report);
  report(details);
}

export default { ...fc, assert };
