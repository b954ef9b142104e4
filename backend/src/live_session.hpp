// One live socket: the WebSocket handshake on an upgrade request whose ticket was accepted, then
// messages to the client. What the client sends is read (so that pings, pongs and the close
// handshake work) and thrown away. The queue of messages waiting to go out is bounded: a client
// that stops reading is dropped instead of growing it, and one that stops answering pings is
// closed by the idle timeout.
#pragma once

#include "live_hub.hpp"
#include "shared_state.hpp"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <memory>
#include <vector>

namespace backend {

class LiveSession : public std::enable_shared_from_this<LiveSession> {
 public:
  static constexpr std::size_t kQueueLimit = 64;

  LiveSession(boost::asio::ip::tcp::socket socket, LiveHub& hub, Holder holder);
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  // Answers the upgrade request and, once the handshake is done, joins the hub.
  void run(boost::beast::http::request<boost::beast::http::empty_body> upgrade);
  void send(const Frame& frame);
  // Closes the socket at once, without the close handshake.
  void drop();
  const Holder& holder() const { return holder_; }

 private:
  void on_accept(boost::beast::error_code ec);
  void do_read();
  void on_read(boost::beast::error_code ec, std::size_t);
  void do_write();
  void on_write(boost::beast::error_code ec, std::size_t);

  // On the bare socket: the WebSocket keeps its own timeouts, and a fan-out to thousands of
  // sockets is spared the per-operation timer bookkeeping of a beast::tcp_stream.
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  boost::beast::flat_buffer incoming_;
  std::vector<Frame> queue_;  // the front one is being written
  LiveHub& hub_;
  Holder holder_;
  bool joined_ = false;
  bool dropped_ = false;
};

}  // namespace backend
