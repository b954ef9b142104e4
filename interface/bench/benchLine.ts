// One figure of a benchmark as scripts/bench.sh collects it: a line starting "BENCH " with the
// figure, its baseline from the same run, the ratio between them, the goal and whether it is met.

export interface BenchFigure {
  bench: string;
  what: string;
  figure: string;
  baseline: string;
  /** figure / baseline; null when the figure has no baseline of its own. */
  ratio: number | null;
  goal: string;
  met: boolean;
}

export function benchLine(figure: BenchFigure): void {
  console.log(`BENCH ${JSON.stringify(figure)}`);
}
