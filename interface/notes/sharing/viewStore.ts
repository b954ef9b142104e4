/** A view replaced as a whole on every change, for React's useSyncExternalStore. */
export class ViewStore<View> {
  private current: View;
  private readonly listeners = new Set<() => void>();

  constructor(initial: View) {
    this.current = initial;
  }

  readonly view = (): View => this.current;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  protected update(change: Partial<View>): void {
    this.current = { ...this.current, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
