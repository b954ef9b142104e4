/*
 * Drives one WebSocket from handshake to close through async operations. Each handler is bound to
 * shared_from_this(), so the session lives while an operation is pending. run sets up the socket
 * and accepts; on_accept joins the hub, sends hello and starts a read loop that never ends on its
 * own. send queues shared frames, and do_write/on_write write them one at a time. drop closes the
 * TCP socket so that pending operations fail and release their references; the destructor then
 * leaves the hub.
 */
#include "live_session.hpp"

#include <iostream>

namespace backend {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

constexpr std::size_t kClientMessageLimit = 4096;

}  // namespace

LiveSession::LiveSession(boost::asio::ip::tcp::socket socket, LiveHub& hub, Holder holder)
    : ws_(std::move(socket)), incoming_(kClientMessageLimit), hub_(hub), holder_(std::move(holder)) {}

LiveSession::~LiveSession() {
  if (!joined_) return;
  hub_.leave(*this);
  if (hub_.verbose()) std::cerr << "[backend] live socket of " << holder_.user_id << " closed\n";
}

void LiveSession::run(http::request<http::empty_body> upgrade) {
  // Messages are a few bytes each and must not wait for the previous one's acknowledgement.
  beast::error_code ignored;
  ws_.next_layer().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::seconds(10);
  // Twice the heartbeat, at least one second: a 25000 ms heartbeat gives 50 s, and a 100 ms
  // heartbeat gives 200 ms, raised to 1 s.
  timeouts.idle_timeout = std::max<std::chrono::milliseconds>(2 * hub_.period(), std::chrono::seconds(1));
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(http::field::server, "tarn-backend"); }));
  // A client message over 4096 bytes makes the read fail, and on_read then drops the session.
  ws_.read_message_max(kClientMessageLimit);
  // Each frame goes out as one whole WebSocket message.
  ws_.auto_fragment(false);
  ws_.async_accept(upgrade, beast::bind_front_handler(&LiveSession::on_accept, shared_from_this()));
}

void LiveSession::on_accept(beast::error_code ec) {
  // A session dropped before its handshake finished never joins, so its destructor skips leave.
  if (ec || dropped_) return;
  ws_.text(true);
  joined_ = true;
  hub_.join(*this);
  if (hub_.verbose()) std::cerr << "[backend] live socket of " << holder_.user_id << " open\n";
  send(hub_.hello());
  do_read();
}

void LiveSession::do_read() {
  ws_.async_read(incoming_, beast::bind_front_handler(&LiveSession::on_read, shared_from_this()));
}

void LiveSession::on_read(beast::error_code ec, std::size_t) {
  if (ec) return drop();  // closed by the client, timed out, or a message over the limit
  // Without clearing, messages would pile up in the buffer, which is capped at the same limit.
  incoming_.clear();
  do_read();
}

void LiveSession::send(const Frame& frame) {
  // Frames given before the join or after a drop are discarded.
  if (dropped_ || !joined_) return;
  // With 64 frames already waiting, the client is taken as not reading and is closed rather than
  // queued further.
  if (queue_.size() >= kQueueLimit) {
    if (hub_.verbose()) std::cerr << "[backend] live socket of " << holder_.user_id << " does not read: dropped\n";
    return drop();
  }
  queue_.push_back(frame);
  // Only the send that makes the queue non-empty starts a write. The others are chained by
  // on_write, since the stream allows one write at a time.
  if (queue_.size() == 1) do_write();
}

void LiveSession::do_write() {
  ws_.async_write(boost::asio::buffer(*queue_.front()),
                  beast::bind_front_handler(&LiveSession::on_write, shared_from_this()));
}

void LiveSession::on_write(beast::error_code ec, std::size_t) {
  if (ec) return drop();
  queue_.erase(queue_.begin());
  // After a drop the chain stops even if this write succeeded.
  if (!queue_.empty() && !dropped_) do_write();
}

void LiveSession::drop() {
  if (dropped_) return;
  dropped_ = true;
  // A write in flight still reads its message until its handler runs.
  if (queue_.size() > 1) queue_.resize(1);
  beast::error_code ignored;
  ws_.next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  ws_.next_layer().close(ignored);
}

}  // namespace backend
