/*
 * Serves HTTP with Boost.Beast on one io_context. DevServer::Impl binds the port, builds the App
 * and, when targets are configured, a WebhookDispatcher, then starts a Session for each accepted
 * socket. A Session reads a header, enforces the body limit and answers "Expect: 100-continue",
 * reads the body and converts it to an HttpRequest. It then asks the App for a FaultDecision,
 * waits out any latency, and drops, answers canned, cuts, or passes the request to App::handle.
 * Keep-alive connections loop back to reading a header. All sessions refer to one Shared holding
 * the App, the body limit and verbosity.
 */
#include "http_server.hpp"

#include "app.hpp"
#include "crypto.hpp"
#include "request_reader.hpp"
#include "webhooks.hpp"

#include "listening_socket.hpp"
#include "tcp_listener.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

namespace devserver {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Limit for each read of a request; an idle keep-alive connection is closed after this.
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kWriteTimeout = std::chrono::seconds(30);
// How much of a refused request's remaining upload is read and discarded before hanging up.
constexpr std::size_t kDrainLimit = 64 * 1024 * 1024;

bool is_loopback(const net::ip::address& address) {
  if (address.is_loopback()) return true;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).is_loopback();
  }
  return false;
}

// One instance per server, held by reference in every Session.
struct Shared {
  App& app;
  std::size_t body_limit;
  bool verbose;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Shared& shared)
      : stream_(std::move(socket)), timer_(stream_.get_executor()), shared_(shared) {
    // If the peer address cannot be read, loopback_ stays false.
    beast::error_code ec;
    const auto peer = stream_.socket().remote_endpoint(ec);
    loopback_ = !ec && is_loopback(peer.address());
  }

  // Each handler captures shared_from_this, so the Session lives exactly as long as some operation
  // on it is pending.
  void run() { net::dispatch(stream_.get_executor(), beast::bind_front_handler(&Session::do_read_header, shared_from_this())); }

 private:
  void do_read_header() {
    // A Beast parser handles one message, so each request gets a new one. buffer_ is kept, so
    // bytes already read past the previous message are used.
    parser_.emplace();
    apply_limits(*parser_, shared_.body_limit);
    stream_.expires_after(kIdleTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::on_read_header, shared_from_this()));
  }

  void on_read_header(beast::error_code ec, std::size_t) {
    // apply_limits makes Beast report a declared Content-Length over the limit as body_limit while
    // reading the header.
    if (ec == http::error::body_limit) return reject_too_large();  // a Content-Length over the limit
    if (ec) return on_read_error(ec);
    const auto length = parser_->content_length();
    // Refuses an oversized declared length before any body is read or 100 Continue is sent.
    if (length && *length > shared_.body_limit) return reject_too_large();
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
      // Clients such as curl wait for this before sending a large body.
      auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, parser_->get().version());
      stream_.expires_after(kWriteTimeout);
      // interim is captured so the response outlives the asynchronous write.
      return http::async_write(stream_, *interim, [self = shared_from_this(), interim](beast::error_code ec, std::size_t) {
        if (ec) return self->close();
        self->do_read_body();
      });
    }
    do_read_body();
  }

  void do_read_body() {
    stream_.expires_after(kIdleTimeout);
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::on_read, shared_from_this()));
  }

  void on_read(beast::error_code ec, std::size_t) {
    if (ec == http::error::body_limit) return reject_too_large();
    if (ec) return on_read_error(ec);
    auto message = parser_->release();
    // Saved before the message is moved into the request, so the answer matches the request's HTTP
    // version and connection wish.
    keep_alive_ = message.keep_alive();
    version_ = message.version();
    HttpRequest request = to_request(std::move(message), loopback_);
    if (shared_.verbose) std::cerr << "[devserver] " << request.method << " " << request.path << "\n";
    // Faults are decided before the App sees the request; latency is applied whatever the action,
    // including drop.
    const FaultDecision decision = shared_.app.faults_for(request);
    if (decision.latency_ms > 0) {
      timer_.expires_after(std::chrono::milliseconds(decision.latency_ms));
      timer_.async_wait([self = shared_from_this(), request = std::move(request), decision](beast::error_code wait_ec) {
        // close() cancels timer_, so a connection closed during the delay never reaches proceed.
        if (!wait_ec) self->proceed(request, decision);
      });
      return;
    }
    proceed(request, decision);
  }

  void on_read_error(beast::error_code ec) {
    // The client went away or timed out: close without answering.
    const bool quiet = ec == http::error::end_of_stream || ec == http::error::partial_message ||
                       ec == beast::error::timeout || ec == net::error::eof ||
                       ec == net::error::connection_reset || ec == net::error::operation_aborted;
    if (quiet) return close();
    if (ec == http::error::header_limit) {
      return refuse(http::status::request_header_fields_too_large, "request_header_fields_too_large",
                    "Request header fields too large");
    }
    // Anything else is not HTTP we understand: answer once, then hang up.
    keep_alive_ = false;
    do_write(api_error_response(400, "invalid_request", "Malformed HTTP request"));
  }

  void proceed(const HttpRequest& request, const FaultDecision& decision) {
    // A dropped request never reaches the App, so it has no effect; a cut one, below, is carried
    // out first.
    if (decision.action == FaultDecision::Action::drop) return close();
    if (decision.action == FaultDecision::Action::answer) {
      HttpResponse canned;
      canned.status = decision.answer.status;
      canned.body = decision.answer.body;
      // Content-Type only accompanies a non-empty canned body.
      if (!canned.body.empty()) canned.headers.emplace_back("Content-Type", decision.answer.content_type);
      return do_write(std::move(canned));
    }
    HttpResponse response;
    try {
      response = shared_.app.handle(request);
    } catch (const std::exception& error) {
      std::cerr << "[devserver] " << request.path << " failed: " << error.what() << "\n";
      response = api_error_response(500, "internal_error", "Internal error");
    }
    // The App itself can ask for the connection to be closed without an answer
    // (HttpResponse::dropped).
    if (response.drop_connection) return close();
    if (decision.action == FaultDecision::Action::cut) return write_half(std::move(response));
    do_write(std::move(response));
  }

  // The answer's head and the first half of its body, then the connection closes: a client
  // whose request was carried out sees the connection lost in the middle of the answer.
  void write_half(HttpResponse response) {
    // The whole message is serialized so the head's length is the text length minus the body
    // length. With a 120-byte head and a 51-byte body, 120 + 25 = 145 bytes are sent.
    // Content-Length still declares the full body, so the client sees a short read. No Server
    // header is set here.
    http::response<http::string_body> message;
    message.version(version_);
    message.result(static_cast<http::status>(response.status));
    for (auto& [name, value] : response.headers) message.insert(name, value);
    message.body() = std::move(response.body);
    message.prepare_payload();
    std::ostringstream whole;
    whole << message;
    const std::string text = whole.str();
    const std::size_t head = text.size() - message.body().size();
    auto half = std::make_shared<std::string>(text.substr(0, head + message.body().size() / 2));
    stream_.expires_after(kWriteTimeout);
    net::async_write(stream_, net::buffer(*half),
                     [self = shared_from_this(), half](beast::error_code, std::size_t) { self->close(); });
  }

  void do_write(HttpResponse response) {
    // Held in a shared_ptr captured by the handler because async_write needs it until completion.
    auto message = std::make_shared<http::response<http::string_body>>();
    message->version(version_);
    message->result(static_cast<http::status>(response.status));
    message->set(http::field::server, "outline-devserver");
    // insert keeps every header even when names repeat.
    for (auto& [name, value] : response.headers) message->insert(name, value);
    message->body() = std::move(response.body);
    // Sets the Connection handling to match the request, or to close after a malformed request.
    message->keep_alive(keep_alive_);
    message->prepare_payload();
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, *message,
                      [self = shared_from_this(), message](beast::error_code ec, std::size_t) { self->on_write(ec); });
  }

  void on_write(beast::error_code ec) {
    // After a successful keep-alive answer the same connection waits for the next request.
    if (ec || !keep_alive_) return close();
    do_read_header();
  }

  void reject_too_large() { refuse(http::status::payload_too_large, "payload_too_large", "Request entity too large"); }

  // The answer goes out at once; what the client is still sending is read and thrown away so
  // that it sees the answer instead of a reset connection.
  void refuse(http::status status, const std::string& error, const std::string& text) {
    keep_alive_ = false;
    auto message = std::make_shared<http::response<http::string_body>>();
    // Fixed at 1.1 because a refusal can come before the request's version is known, as with
    // oversized headers.
    message->version(11);
    message->result(status);
    message->set(http::field::server, "outline-devserver");
    message->set(http::field::content_type, "application/json; charset=utf-8");
    // Bytes that are not UTF-8 are replaced rather than making the dump throw.
    message->body() =
        Json{{"ok", false}, {"error", error}, {"status", static_cast<int>(status)}, {"message", text}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    message->keep_alive(false);
    message->prepare_payload();
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, *message, [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      beast::error_code ignored;
      // Only the send side is shut, so the client gets the answer and end of stream while its
      // remaining upload is still read.
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      self->do_drain();
    });
  }

  void do_drain() {
    // Each drain read gets 5 seconds; a silent client is then closed.
    stream_.expires_after(std::chrono::seconds(5));
    stream_.async_read_some(net::buffer(drain_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->drained_ += n;
      // Stops on any error, including the client's end of stream, or once more than kDrainLimit
      // bytes were discarded.
      if (ec || self->drained_ > kDrainLimit) return self->close();
      self->do_drain();
    });
  }

  void close() {
    beast::error_code ignored;
    // Cancelling the latency timer keeps a delayed request from being handled after the connection
    // closes; shutdown and close errors are ignored because the socket may already be gone.
    timer_.cancel();
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  net::steady_timer timer_;
  beast::flat_buffer buffer_;
  // Optional so each request can emplace a new parser.
  std::optional<RequestParser> parser_;
  Shared& shared_;
  bool loopback_ = false;
  bool keep_alive_ = true;
  // Used for the 400 written when no message was ever parsed.
  unsigned version_ = 11;
  std::array<char, 16384> drain_{};
  std::size_t drained_ = 0;
};

}  // namespace

struct DevServer::Impl {
  // The concurrency hint of 1 matches the single thread that runs io. With port 0 the system picks
  // a port, and local_endpoint reports the real one.
  explicit Impl(Options opts) : options(std::move(opts)), io(1) {
    tcp::acceptor acceptor = common::listen_on(io, options.host, options.port);
    port = acceptor.local_endpoint().port();
    const bool any = options.host == "0.0.0.0" || options.host == "::";
    url = options.public_url.value_or("http://" + std::string(any ? "127.0.0.1" : options.host) + ":" +
                                      std::to_string(port));
    // Without a configured token a random one is made, so it must be read from admin_token().
    admin_token = options.admin_token.value_or(crypto::random_hex(24));
    app = std::make_unique<App>(options, url, admin_token);
    if (!options.webhooks.empty()) {
      webhooks = std::make_unique<WebhookDispatcher>(io, options.webhooks, options.webhook_secret, app->clock());
      // Installed only when webhook targets are configured; the lambda captures this, so
      // deliveries go through this Impl's dispatcher.
      app->set_event_sink([this](const std::string& event, const std::string& actor, const std::string& team,
                                 Json payload) {
        webhooks->deliver(event, actor, team, std::move(payload));
      });
    }
    // Heap-allocated so the address every Session refers to stays fixed.
    shared = std::make_unique<Shared>(Shared{*app, body_limit(options), options.verbose});
    listener = std::make_shared<common::TcpListener>(io, std::move(acceptor), [this](tcp::socket socket) {
      // The Session keeps itself alive through its pending handlers; nothing here holds it.
      std::make_shared<Session>(std::move(socket), *shared)->run();
    });
    listener->run();
  }

  Options options;
  net::io_context io;
  int port = 0;
  std::string url;
  std::string admin_token;
  std::unique_ptr<App> app;
  std::unique_ptr<WebhookDispatcher> webhooks;
  std::unique_ptr<Shared> shared;
  std::shared_ptr<common::TcpListener> listener;
  std::optional<net::signal_set> signals;
  std::thread thread;
};

DevServer::DevServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Stopping and joining first means no handler is still running when the members are destroyed.
DevServer::~DevServer() { stop(); }

int DevServer::port() const { return impl_->port; }
const std::string& DevServer::url() const { return impl_->url; }
const std::string& DevServer::admin_token() const { return impl_->admin_token; }
const Options& DevServer::options() const { return impl_->options; }
App& DevServer::app() { return *impl_->app; }

void DevServer::stop_on_signals() {
  impl_->signals.emplace(impl_->io, SIGINT, SIGTERM);
  // Stopping the io_context makes run() return; the signal number and error are ignored.
  impl_->signals->async_wait([this](beast::error_code, int) { impl_->io.stop(); });
}

void DevServer::run() { impl_->io.run(); }

void DevServer::start() {
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

void DevServer::stop() {
  // Can be called more than once: after the first join, joinable() is false.
  if (!impl_) return;
  // Makes io.run() return even with operations still pending; their handlers do not run.
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace devserver
