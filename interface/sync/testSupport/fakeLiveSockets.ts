import type { LiveSocket, LiveSocketHandlers, OpenWebSocket } from '../liveClient';

/** A socket the test plays the server of. */
export class FakeLiveSocket implements LiveSocket {
  closed = false;

  constructor(
    readonly address: string,
    private readonly handlers: LiveSocketHandlers,
  ) {}

  close(): void {
    this.closed = true;
  }

  serverOpens(): void {
    this.handlers.onOpen();
  }

  serverSends(message: unknown): void {
    this.handlers.onMessage(message);
  }

  serverCloses(): void {
    this.closed = true;
    this.handlers.onClose();
  }
}

/** Every socket the client under test opened, in order. */
export class FakeLiveSockets {
  readonly opened: FakeLiveSocket[] = [];

  readonly open: OpenWebSocket = (address, handlers) => {
    const socket = new FakeLiveSocket(address, handlers);
    this.opened.push(socket);
    return socket;
  };

  /** The last socket opened, which the test expects to exist. */
  get latest(): FakeLiveSocket {
    const socket = this.opened.at(-1);
    if (!socket) throw new Error('no socket was opened');
    return socket;
  }

  get openCount(): number {
    return this.opened.filter((socket) => !socket.closed).length;
  }
}
