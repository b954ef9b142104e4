import type { LiveSocket, LiveSocketHandlers } from './liveClient';

/**
 * Opens the page's own WebSocket to `address`. Text frames that hold JSON reach `onMessage`
 * decoded; other frames are dropped. Errors are not reported apart, since a close follows them;
 * `onClose` comes at most once, and nothing is reported after `close`.
 */
export function openWebSocket(address: string, handlers: LiveSocketHandlers): LiveSocket {
  let shut = false;
  let closeReported = false;
  const reportClose = () => {
    if (shut || closeReported) return;
    closeReported = true;
    handlers.onClose();
  };
  let socket: WebSocket;
  try {
    socket = new WebSocket(address);
  } catch {
    // An address the page refuses to dial is a connection that closed at once.
    setTimeout(reportClose, 0);
    return {
      close() {
        shut = true;
      },
    };
  }
  socket.onopen = () => {
    if (!shut) handlers.onOpen();
  };
  socket.onmessage = (event: MessageEvent) => {
    if (shut || typeof event.data !== 'string') return;
    let decoded: unknown;
    try {
      decoded = JSON.parse(event.data);
    } catch {
      return;
    }
    handlers.onMessage(decoded);
  };
  socket.onclose = reportClose;
  return {
    close() {
      shut = true;
      socket.close();
    },
  };
}
