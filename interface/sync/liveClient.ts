import {
  DEFAULT_HEARTBEAT_MS,
  IDLE_RETRY_MS,
  readLiveMessage,
  reconnectDelay,
  silenceLimit,
  type NudgeKind,
} from './liveRules';

// The live channel's client: one socket to the companion backend while at least one poller
// listens and the application is active. Each "ch" message is a nudge to the pollers; a lost
// socket is dialled again with growing delays, and after such a loss every poller gets one nudge
// to catch up on what it may have missed. The socket never carries content.

export type NudgeListener = (kind: NudgeKind | undefined) => void;
export type ConnectionWatcher = (connected: boolean) => void;

export interface LiveSocketHandlers {
  onOpen(): void;
  /** A text frame, decoded from JSON. */
  onMessage(message: unknown): void;
  /** Reported at most once, and never after `close` was called. */
  onClose(): void;
}

export interface LiveSocket {
  /** Shuts the socket without an `onClose` report. */
  close(): void;
}

export type OpenWebSocket = (address: string, handlers: LiveSocketHandlers) => LiveSocket;

export interface LiveClientParts {
  /** The socket address to dial, or null when there is no live channel for now. */
  createLiveTicket(): Promise<string | null>;
  openWebSocket: OpenWebSocket;
  /** Uniform in [0, 1), for the reconnect jitter; Math.random by default. */
  random?: () => number;
}

type Timer = ReturnType<typeof setTimeout>;

// Each callback runs on a snapshot of the set, and one that throws does not stop the others.
function tellEach<T>(callbacks: ReadonlySet<(value: T) => void>, value: T): void {
  for (const callback of [...callbacks]) {
    try {
      callback(value);
    } catch (failure) {
      console.error('[tarn] live listener failed:', failure);
    }
  }
}

export class LiveClient {
  private readonly subscribers = new Set<NudgeListener>();
  private readonly watchers = new Set<ConnectionWatcher>();
  private socket: LiveSocket | null = null;
  private timer: Timer | null = null;
  private dialling = false;
  private attempt = 0;
  private active = false;
  private connectedNow = false;
  private missedWhileDown = false;
  private watchdog: Timer | null = null;
  private watching = false;
  private heartbeatMs = DEFAULT_HEARTBEAT_MS;

  constructor(private readonly parts: LiveClientParts) {}

  /** Adds a nudge callback; the returned function removes it. */
  subscribe(callback: NudgeListener): () => void {
    this.subscribers.add(callback);
    this.reevaluate();
    return () => {
      if (this.subscribers.delete(callback)) this.reevaluate();
    };
  }

  /** Adds a connection-state callback; the returned function removes it. */
  watch(callback: ConnectionWatcher): () => void {
    this.watchers.add(callback);
    return () => {
      this.watchers.delete(callback);
    };
  }

  /** Tells the client whether the application is active; becoming active dials at once. */
  setActive(active: boolean): void {
    if (active && !this.active) {
      this.attempt = 0;
      this.cancelTimer();
    }
    this.active = active;
    this.reevaluate();
  }

  /** True while the application is active and at least one poller listens. */
  get wanted(): boolean {
    return this.active && this.subscribers.size > 0;
  }

  get connected(): boolean {
    return this.connectedNow;
  }

  /** Delivers a nudge to every subscriber, as a "ch" message does. */
  nudge(kind: NudgeKind | undefined): void {
    tellEach(this.subscribers, kind);
  }

  private reevaluate(): void {
    if (!this.wanted) {
      this.tearDown();
    } else if (!this.socket && !this.timer && !this.dialling) {
      void this.dial();
    }
  }

  private tearDown(): void {
    this.cancelTimer();
    this.cancelWatchdog();
    this.missedWhileDown = false;
    const socket = this.socket;
    this.socket = null;
    socket?.close();
    this.setConnected(false);
  }

  private async dial(): Promise<void> {
    if (!this.wanted || this.socket || this.dialling) return;
    this.dialling = true;
    let address: string | null;
    try {
      address = await this.parts.createLiveTicket();
    } catch {
      this.dialling = false;
      // A failure that comes back after the channel stopped being wanted schedules nothing.
      if (this.wanted) this.reconnectLater();
      return;
    }
    this.dialling = false;
    if (!this.wanted) return;
    if (!address) {
      this.timer = setTimeout(() => this.redial(), IDLE_RETRY_MS);
      return;
    }
    this.open(address);
  }

  private open(address: string): void {
    let handle: LiveSocket | null = null;
    // Reports of a socket that has since been replaced or shut are not this client's concern.
    const current = () => handle !== null && this.socket === handle;
    handle = this.parts.openWebSocket(address, {
      onOpen: () => {
        if (current()) this.opened();
      },
      onMessage: (message) => {
        if (current()) this.received(message);
      },
      onClose: () => {
        if (current()) this.closed();
      },
    });
    this.socket = handle;
  }

  private opened(): void {
    this.attempt = 0;
    this.setConnected(true);
    if (this.missedWhileDown) {
      this.missedWhileDown = false;
      this.nudge(undefined);
    }
  }

  private received(value: unknown): void {
    if (this.watching) this.armWatchdog();
    const message = readLiveMessage(value);
    if (!message) return;
    if (message.t === 'hello') {
      this.heartbeatMs = message.heartbeatMs;
    } else if (message.t === 'hb') {
      this.watching = true;
      this.armWatchdog();
    } else {
      this.nudge(message.kind);
    }
  }

  private closed(): void {
    this.socket = null;
    this.cancelWatchdog();
    this.setConnected(false);
    this.lostWhileWanted();
  }

  private silenceExceeded(): void {
    this.watchdog = null;
    const socket = this.socket;
    if (!socket) return;
    this.socket = null;
    socket.close();
    this.setConnected(false);
    this.lostWhileWanted();
  }

  private lostWhileWanted(): void {
    if (!this.wanted) return;
    this.missedWhileDown = true;
    this.reconnectLater();
  }

  private reconnectLater(): void {
    this.attempt += 1;
    const jitter = (this.parts.random ?? Math.random)();
    this.cancelTimer();
    this.timer = setTimeout(() => this.redial(), reconnectDelay({ attempt: this.attempt, jitter }));
  }

  private redial(): void {
    this.timer = null;
    void this.dial();
  }

  private armWatchdog(): void {
    this.cancelWatchdog();
    this.watchdog = setTimeout(() => this.silenceExceeded(), silenceLimit(this.heartbeatMs));
  }

  private cancelWatchdog(): void {
    if (this.watchdog !== null) clearTimeout(this.watchdog);
    this.watchdog = null;
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private setConnected(connected: boolean): void {
    if (this.connectedNow === connected) return;
    this.connectedNow = connected;
    tellEach(this.watchers, connected);
  }
}
