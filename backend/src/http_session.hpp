// One HTTP connection: requests are read header first, so that size and signature checks happen
// before any body is read, then answered one at a time. A request for the live socket with an
// accepted ticket hands the connection over to a LiveSession.
#pragma once

#include "request_reading.hpp"
#include "services.hpp"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace backend {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket socket, Services& services);
  void run();

 private:
  void do_read_header();
  void on_read_header(boost::beast::error_code ec, std::size_t);
  void do_read_body();
  void on_read_body(boost::beast::error_code ec, std::size_t);
  void do_read_delivery(std::shared_ptr<SignatureCheck> check);
  void on_read_delivery(boost::beast::error_code ec, std::size_t);
  // Sends "100 Continue" first when the client asked for it, then reads the body.
  void continue_then(std::function<void()> read_body);
  void open_live_socket();
  void on_read_failed(boost::beast::error_code ec);
  void do_write(Answer answer);
  void on_write(boost::beast::error_code ec, std::size_t);
  // Answers a request whose body was not read, then reads and drops what the client still sends
  // for a short while, so that it sees the answer rather than a reset connection.
  void refuse_unread(Answer answer);
  void do_drain();
  void close();
  // An answer that arrives later (from Outline or the shared state) for the request being served.
  Respond later();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<HeaderParser> header_;
  std::optional<JsonParser> request_;
  std::optional<DeliveryParser> delivery_;
  Services& services_;
  bool keep_alive_ = true;
  bool drain_after_write_ = false;
  unsigned version_ = 11;
  RequestLine line_;
  std::array<char, 8192> drain_{};
  std::size_t drained_ = 0;
};

}  // namespace backend
