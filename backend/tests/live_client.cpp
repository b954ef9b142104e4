#include "live_client.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <memory>

namespace backend::testing {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

LiveClient::LiveClient(int port, const std::string& ticket) : ws_(io_) {
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
  if (ec) return;
  websocket::response_type response;
  bool done = false;
  beast::get_lowest_layer(ws_).expires_after(5s);
  ws_.async_handshake(response, "127.0.0.1:" + std::to_string(port), "/tarn/live?ticket=" + ticket,
                      [&](beast::error_code handshake_ec) {
                        ec = handshake_ec;
                        done = true;
                      });
  io_.run_for(6s);
  io_.restart();
  if (!done || ec) {
    refused_status_ = static_cast<int>(response.result_int());
    return;
  }
  beast::get_lowest_layer(ws_).expires_never();
  open_ = true;
  do_read();
  thread_ = std::thread([this] { io_.run(); });
}

// Whatever is still pending (a write the server never read) is abandoned; the socket closes with
// the stream.
LiveClient::~LiveClient() {
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

void LiveClient::do_read() {
  ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
    std::lock_guard guard(lock_);
    if (ec) {
      ended_ = true;
    } else {
      messages_.push_back(Json::parse(beast::buffers_to_string(buffer_.data()), nullptr, false));
      buffer_.clear();
    }
    arrived_.notify_all();
    if (!ended_) do_read();
  });
}

std::optional<Json> LiveClient::next(std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  arrived_.wait_for(guard, limit, [this] { return !messages_.empty() || ended_; });
  if (messages_.empty()) return std::nullopt;
  Json message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

std::optional<Json> LiveClient::next_change(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    auto message = next(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
    if (!message) return std::nullopt;
    if (message->value("t", "") == "ch") return message;
  }
  return std::nullopt;
}

bool LiveClient::closed_within(std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  return arrived_.wait_for(guard, limit, [this] { return ended_; });
}

void LiveClient::send_text(const std::string& text) {
  auto kept = std::make_shared<std::string>(text);
  net::post(io_, [this, kept] {
    ws_.text(true);
    ws_.async_write(net::buffer(*kept), [kept](beast::error_code, std::size_t) {});
  });
}

}  // namespace backend::testing
