/*
 * Drives one HTTP connection as a chain of asynchronous callbacks, each holding a shared_ptr to
 * the session, so the session lives while any operation is pending. The header is read first, and
 * after_header chooses the next step: refuse without reading the body, answer at once, admit a
 * live socket, or read a signed delivery or a JSON body. Each body parser is built from the header
 * parser. Answers, immediate or arriving later through later(), go through do_write. on_write then
 * reads the next header, closes, or after a refusal half-closes and drains the client's remaining
 * data.
 */
#include "http_session.hpp"

#include "routes_live.hpp"

#include <boost/asio/dispatch.hpp>

#include <iostream>

namespace backend {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Draining stops after 1 MiB or 2 s without data.
constexpr std::size_t kDrainLimit = 1024 * 1024;
constexpr auto kWriteTimeout = std::chrono::seconds(30);
constexpr auto kDrainTimeout = std::chrono::seconds(2);

}  // namespace

HttpSession::HttpSession(tcp::socket socket, Services& services) : stream_(std::move(socket)), services_(services) {}

void HttpSession::run() {
  net::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::do_read_header, shared_from_this()));
}

void HttpSession::do_read_header() {
  // Fresh header parser each request. Both body parsers are reset so continue_then finds only the
  // one built for this request.
  header_.emplace();
  limit_header(*header_);
  request_.reset();
  delivery_.reset();
  stream_.expires_after(services_.options.request_timeout);  // also how long an idle connection stays
  http::async_read_header(stream_, buffer_, *header_,
                          beast::bind_front_handler(&HttpSession::on_read_header, shared_from_this()));
}

void HttpSession::on_read_header(beast::error_code ec, std::size_t) {
  if (ec) return on_read_failed(ec);
  const auto& request = header_->get();
  // Kept here because the header parser is moved into a body parser later.
  keep_alive_ = request.keep_alive();
  version_ = request.version();
  line_ = request_line(request);
  if (services_.options.verbose) std::cerr << "[backend] " << line_.method << " " << line_.path << "\n";
  AfterHeader next = after_header(services_, line_, *header_);
  switch (next.step) {
    case AfterHeader::Step::refuse: return refuse_unread(std::move(next.answer));
    case AfterHeader::Step::answer: return do_write(std::move(next.answer));
    case AfterHeader::Step::open_live: return open_live_socket();
    case AfterHeader::Step::read_delivery: return do_read_delivery(std::move(next.check));
    case AfterHeader::Step::read_body: return do_read_body();
  }
}

void HttpSession::do_read_body() {
  // The body parser takes over the header parser, including the header already read.
  request_.emplace(std::move(*header_));
  limit_body(*request_);
  continue_then([self = shared_from_this()] {
    self->stream_.expires_after(self->services_.options.request_timeout);
    http::async_read(self->stream_, self->buffer_, *self->request_,
                     beast::bind_front_handler(&HttpSession::on_read_body, self));
  });
}

void HttpSession::continue_then(std::function<void()> read_body) {
  // Exactly one of the two body parsers is set at this point, since do_read_header reset both.
  const auto& fields = request_ ? request_->get().base() : delivery_->get().base();
  if (!expects_continue(fields)) return read_body();
  // Clients such as curl wait for this before they send a large body.
  auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
  stream_.expires_after(kWriteTimeout);
  // interim is captured so the message outlives the asynchronous write.
  http::async_write(stream_, *interim, [self = shared_from_this(), interim, read_body](beast::error_code ec, std::size_t) {
    // A failed interim write closes the connection without reading the body.
    if (ec) return self->close();
    read_body();
  });
}

void HttpSession::on_read_body(beast::error_code ec, std::size_t) {
  if (ec) return on_read_failed(ec);
  // later() holds the session until the answer arrives.
  answer_request(services_, line_, request_->get(), later());
}

void HttpSession::do_read_delivery(std::shared_ptr<SignatureCheck> check) {
  delivery_.emplace(std::move(*header_));
  limit_delivery(*delivery_, std::move(check));
  continue_then([self = shared_from_this()] {
    self->stream_.expires_after(self->services_.options.request_timeout);
    http::async_read(self->stream_, self->buffer_, *self->delivery_,
                     beast::bind_front_handler(&HttpSession::on_read_delivery, self));
  });
}

void HttpSession::on_read_delivery(beast::error_code ec, std::size_t) {
  if (ec) return on_read_failed(ec);
  // The delivery parser was built from the signature check, which finish_delivery relies on.
  finish_delivery(services_, delivery_->get().body(), later());
}

void HttpSession::open_live_socket() {
  admit_live_socket(services_, line_.query, [self = shared_from_this()](std::variant<Holder, Answer> admitted) {
    if (auto* refused = std::get_if<Answer>(&admitted)) {
      // A refused live-socket request closes after its answer.
      self->keep_alive_ = false;
      return self->do_write(std::move(*refused));
    }
    // The HTTP timeouts end here; the WebSocket has its own.
    self->stream_.expires_never();
    // The raw socket leaves the tcp_stream and the parsed upgrade request leaves the header
    // parser; no further read is started on this session.
    self->services_.live.adopt(self->stream_.release_socket(), std::get<Holder>(std::move(admitted)),
                               self->header_->release());
  });
}

void HttpSession::on_read_failed(beast::error_code ec) {
  // read_failure decides whether the error deserves an answer or just a close.
  if (auto answer = read_failure(ec)) return refuse_unread(std::move(*answer));
  close();
}

Respond HttpSession::later() {
  return [self = shared_from_this()](Answer answer) { self->do_write(std::move(answer)); };
}

void HttpSession::do_write(Answer answer) {
  if (services_.options.verbose) {
    std::cerr << "[backend] " << line_.method << " " << line_.path << " -> " << answer.status << "\n";
  }
  // Shared so the response outlives the asynchronous write.
  auto message = std::make_shared<Response>(response_for(answer, version_, keep_alive_));
  stream_.expires_after(kWriteTimeout);
  http::async_write(stream_, *message, [self = shared_from_this(), message](beast::error_code ec, std::size_t n) {
    self->on_write(ec, n);
  });
}

void HttpSession::on_write(beast::error_code ec, std::size_t) {
  if (ec) return close();
  if (drain_after_write_) {
    beast::error_code ignored;
    // Sending FIN lets the client see the answer end while its remaining body is still read and
    // dropped.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    return do_drain();
  }
  if (!keep_alive_) return close();
  // Keep-alive: the same session serves the next request.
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
    // drained_ adds up across reads, and any error, including timeout or the client's end of
    // stream, closes. At 8192 bytes per read, the limit is passed on the 129th full read.
    if (ec || self->drained_ > kDrainLimit) return self->close();
    self->do_drain();
  });
}

void HttpSession::close() {
  beast::error_code ignored;
  // Errors are ignored since the connection is ending either way.
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream_.socket().close(ignored);
}

}  // namespace backend
