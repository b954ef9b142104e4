// A WebSocket client for the tests: opens /tarn/live?ticket=… and collects the messages on a
// thread of its own; every wait is bounded in time, so a server that hangs fails the test instead
// of stalling it.
#pragma once

#include <nlohmann/json.hpp>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace backend::testing {

using Json = nlohmann::json;
using namespace std::chrono_literals;

class LiveClient {
 public:
  // Connects and performs the handshake; `refused_status` tells the HTTP status of a refusal.
  LiveClient(int port, const std::string& ticket);
  ~LiveClient();
  LiveClient(const LiveClient&) = delete;
  LiveClient& operator=(const LiveClient&) = delete;

  bool open() const { return open_; }
  int refused_status() const { return refused_status_; }

  // The next message, or nothing when none arrives within `limit` or the socket closed.
  std::optional<Json> next(std::chrono::milliseconds limit = 3s);
  // The next "ch" message, skipping the others; nothing when none arrives within `limit`.
  std::optional<Json> next_change(std::chrono::milliseconds limit = 3s);
  // True when the server ends the socket within `limit`.
  bool closed_within(std::chrono::milliseconds limit);
  void send_text(const std::string& text);

 private:
  void do_read();

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  bool open_ = false;
  int refused_status_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<Json> messages_;
  bool ended_ = false;
};

}  // namespace backend::testing
