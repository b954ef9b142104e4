// Timing for benchmarks: every case runs in short turns, round after round, so that a change
// in the machine's speed (other processes, garbage collection) touches all cases alike, and
// each result is the median time of one call.

export interface BenchCase {
  readonly name: string;
  readonly run: () => unknown;
}

// Every result is checked, so the engine cannot drop the work that produced it, and none is
// kept: results kept alive would be promoted by the garbage collector, whose heuristics would
// then charge that work to whichever case runs next.
function consume(result: unknown): void {
  if (result === undefined) throw new Error('a benchmark case must return its result');
}

/** How many calls make a batch of about a millisecond, long enough for the clock. */
function batchSize(run: () => unknown): number {
  for (let size = 1; ; size *= 2) {
    const start = performance.now();
    for (let i = 0; i < size; i++) consume(run());
    if (performance.now() - start >= 1 || size >= 1 << 20) return size;
  }
}

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

// With node --expose-gc, a full collection before each turn keeps the garbage of one case from
// being collected, and charged, during the next one.
const collectGarbage = (globalThis as { gc?: () => void }).gc ?? (() => {});

/** The median milliseconds per call of each case, by name. */
export function timeCases(
  cases: readonly BenchCase[],
  { rounds = 8, turnMs = 50, warmUpMs = 100 } = {},
): Map<string, number> {
  const sizes = cases.map(({ run }) => batchSize(run));
  const samples = cases.map((): number[] => []);
  for (let round = -1; round < rounds; round++) {
    cases.forEach(({ run }, i) => {
      const size = sizes[i]!;
      collectGarbage();
      const end = performance.now() + (round < 0 ? warmUpMs : turnMs);
      do {
        const start = performance.now();
        for (let call = 0; call < size; call++) consume(run());
        // The warm-up turn lets the engine compile the code before anything counts.
        if (round >= 0) samples[i]!.push((performance.now() - start) / size);
      } while (performance.now() < end);
    });
  }
  return new Map(cases.map(({ name }, i) => [name, median(samples[i]!)]));
}
