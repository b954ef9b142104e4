#include "http_session.hpp"

#include "router.hpp"
#include "routes_live.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <iostream>

namespace backend {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kBodyLimit = 64 * 1024;  // the JSON routes take a few ids
constexpr std::size_t kDeliveryLimit = 64 * 1024 * 1024;
constexpr std::size_t kDrainLimit = 1024 * 1024;
constexpr auto kWriteTimeout = std::chrono::seconds(30);
constexpr auto kDrainTimeout = std::chrono::seconds(2);

Answer too_large() { return refusal(413, "The request body is too large."); }

}  // namespace

HttpSession::HttpSession(tcp::socket socket, Services& services) : stream_(std::move(socket)), services_(services) {}

void HttpSession::run() {
  net::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::do_read_header, shared_from_this()));
}

void HttpSession::do_read_header() {
  header_.emplace();
  header_->header_limit(kHeaderLimit);
  // The largest body of any route; each route's own limit is applied once its path is known.
  header_->body_limit(kDeliveryLimit);
  request_.reset();
  delivery_.reset();
  stream_.expires_after(services_.options.request_timeout);  // also how long an idle connection stays
  http::async_read_header(stream_, buffer_, *header_,
                          beast::bind_front_handler(&HttpSession::on_read_header, shared_from_this()));
}

void HttpSession::on_read_header(beast::error_code ec, std::size_t) {
  if (ec) return on_read_failed(ec);
  const auto& request = header_->get();
  keep_alive_ = request.keep_alive();
  version_ = request.version();
  method_ = std::string(request.method_string());
  const std::string target(request.target());
  const std::size_t question = target.find('?');
  path_ = target.substr(0, question);
  query_ = question == std::string::npos ? "" : target.substr(question + 1);
  if (services_.options.verbose) std::cerr << "[backend] " << method_ << " " << path_ << "\n";
  const auto length = header_->content_length();

  if (path_ == "/tarn/live") {
    if (method_ != "GET") return refuse_unread(refusal(405, "Use GET to open the live socket."));
    if (!beast::websocket::is_upgrade(request)) {
      return refuse_unread(refusal(426, "/tarn/live opens a WebSocket; this request is not a WebSocket upgrade."));
    }
    return open_live_socket();
  }
  if (path_ == "/tarn/webhook") {
    if (method_ != "POST") return refuse_unread(refusal(405, "Use POST for /tarn/webhook."));
    const auto signature = request.find("Outline-Signature");
    auto begun = begin_delivery(services_, signature == request.end() ? std::nullopt
                                                                       : std::optional<std::string_view>(signature->value()));
    if (auto* refused = std::get_if<Answer>(&begun)) return refuse_unread(std::move(*refused));
    if (length && *length > kDeliveryLimit) return refuse_unread(too_large());
    return do_read_delivery(std::get<std::shared_ptr<SignatureCheck>>(std::move(begun)));
  }
  if (path_ == "/_health" && method_ == "GET") return do_write({200, {{"ok", true}}});
  if (length && *length > kBodyLimit) return refuse_unread(too_large());
  do_read_body();
}

void HttpSession::do_read_body() {
  request_.emplace(std::move(*header_));
  request_->body_limit(kBodyLimit);
  continue_then([self = shared_from_this()] {
    self->stream_.expires_after(self->services_.options.request_timeout);
    http::async_read(self->stream_, self->buffer_, *self->request_,
                     beast::bind_front_handler(&HttpSession::on_read_body, self));
  });
}

void HttpSession::continue_then(std::function<void()> read_body) {
  const auto& fields = request_ ? request_->get().base() : delivery_->get().base();
  if (!beast::iequals(fields[http::field::expect], "100-continue")) return read_body();
  // Clients such as curl wait for this before they send a large body.
  auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
  stream_.expires_after(kWriteTimeout);
  http::async_write(stream_, *interim, [self = shared_from_this(), interim, read_body](beast::error_code ec, std::size_t) {
    if (ec) return self->close();
    read_body();
  });
}

void HttpSession::on_read_body(beast::error_code ec, std::size_t) {
  if (ec) return on_read_failed(ec);
  const auto& request = request_->get();
  std::optional<std::string> bearer;
  if (const auto authorization = request.find(http::field::authorization); authorization != request.end()) {
    bearer = bearer_token(authorization->value());
  }
  handle_request(services_, method_, path_, bearer, request.body(), later());
}

void HttpSession::do_read_delivery(std::shared_ptr<SignatureCheck> check) {
  delivery_.emplace(std::move(*header_));
  delivery_->body_limit(kDeliveryLimit);
  delivery_->get().body().check = std::move(check);
  continue_then([self = shared_from_this()] {
    self->stream_.expires_after(self->services_.options.request_timeout);
    http::async_read(self->stream_, self->buffer_, *self->delivery_,
                     beast::bind_front_handler(&HttpSession::on_read_delivery, self));
  });
}

void HttpSession::on_read_delivery(beast::error_code ec, std::size_t) {
  if (ec) return on_read_failed(ec);
  finish_delivery(services_, delivery_->get().body(), later());
}

void HttpSession::open_live_socket() {
  admit_live_socket(services_, query_, [self = shared_from_this()](std::variant<Holder, Answer> admitted) {
    if (auto* refused = std::get_if<Answer>(&admitted)) {
      self->keep_alive_ = false;
      return self->do_write(std::move(*refused));
    }
    // The HTTP timeouts end here; the WebSocket has its own.
    self->stream_.expires_never();
    self->services_.live.adopt(self->stream_.release_socket(), std::get<Holder>(std::move(admitted)),
                               self->header_->release());
  });
}

void HttpSession::on_read_failed(beast::error_code ec) {
  if (ec == http::error::body_limit || ec == http::error::buffer_overflow || ec == http::error::header_limit) {
    return refuse_unread(ec == http::error::body_limit ? too_large() : refusal(431, "The request header is too large."));
  }
  const bool gone = ec == http::error::end_of_stream || ec == http::error::partial_message ||
                    ec == beast::error::timeout || ec == net::error::eof || ec == net::error::connection_reset ||
                    ec == net::error::operation_aborted;
  if (gone) return close();
  refuse_unread(refusal(400, "This is not an HTTP request this backend understands."));
}

Respond HttpSession::later() {
  return [self = shared_from_this()](Answer answer) { self->do_write(std::move(answer)); };
}

void HttpSession::do_write(Answer answer) {
  if (services_.options.verbose) std::cerr << "[backend] " << method_ << " " << path_ << " -> " << answer.status << "\n";
  auto message = std::make_shared<http::response<http::string_body>>();
  message->version(version_);
  message->result(static_cast<unsigned>(answer.status));
  message->set(http::field::server, "tarn-backend");
  message->set(http::field::content_type, "application/json; charset=utf-8");
  message->body() = answer.body.dump();
  message->keep_alive(keep_alive_);
  message->prepare_payload();
  stream_.expires_after(kWriteTimeout);
  http::async_write(stream_, *message, [self = shared_from_this(), message](beast::error_code ec, std::size_t n) {
    self->on_write(ec, n);
  });
}

void HttpSession::on_write(beast::error_code ec, std::size_t) {
  if (ec) return close();
  if (drain_after_write_) {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    return do_drain();
  }
  if (!keep_alive_) return close();
  do_read_header();
}

void HttpSession::refuse_unread(Answer answer) {
  keep_alive_ = false;
  drain_after_write_ = true;
  do_write(std::move(answer));
}

void HttpSession::do_drain() {
  stream_.expires_after(kDrainTimeout);
  stream_.async_read_some(net::buffer(drain_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
    self->drained_ += n;
    if (ec || self->drained_ > kDrainLimit) return self->close();
    self->do_drain();
  });
}

void HttpSession::close() {
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream_.socket().close(ignored);
}

}  // namespace backend
