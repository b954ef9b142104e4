/*
 * Waits on a loopback socket for the browser's sign-in redirect and turns it into an authorisation
 * code or an error text. wait_for_code resolves the configured address, binds the first endpoint
 * that accepts a listener and hands the acceptor to CodeWaiter. CodeWaiter accepts connections one
 * after another on a single io_context, reads each once and passes the bytes to interpret_request.
 * interpret_request takes the target from the request line, extracts its query with libcurl's URL
 * parser and checks error, state and code in that order. The first outcome recorded ends the wait
 * and closes every socket.
 */
#include "loopback_listener.h"

#include <curl/curl.h>

#include <array>
#include <boost/asio.hpp>
#include <memory>
#include <optional>
#include <set>

#include "form_encoding.h"
#include "utf8.h"

namespace tarn {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Takes the second whitespace-separated word of the first line, e.g. "GET /oauth?code=1
// HTTP/1.1\r\n" gives "/oauth?code=1". An empty or one-word line gives an empty target.
std::string_view request_target(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  size_t i = 0;
  for (int piece = 0; piece < 2; ++piece) {
    while (i < line.size() && is_space(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (piece == 1) return line.substr(start, i - start);
  }
  return {};
}

// The query of "http://127.0.0.1" + target, or the URL parser's description of why it is invalid.
Result<std::string> query_of(std::string_view target) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  // The target is only a path and query, so a fixed origin is put in front for the parser to
  // accept it as an absolute URL.
  std::string text = "http://127.0.0.1" + std::string(target);
  if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0)) {
    return error(curl_url_strerror(code));
  }
  char* query = nullptr;
  // A target without a query yields an empty query rather than an error, so interpret_request
  // reports it as a state mismatch.
  if (curl_url_get(url.get(), CURLUPART_QUERY, &query, 0) != CURLUE_OK || query == nullptr) {
    return std::string();
  }
  std::string out(query);
  curl_free(query);
  return out;
}

// One accepted connection, read once.
struct Connection {
  explicit Connection(asio::io_context& io) : socket(io) {}
  tcp::socket socket;
  // Only the bytes of the single read land here, at most request_buffer_size of them.
  std::array<char, request_buffer_size> buffer{};
};

// Serves connections side by side until a redirect arrives, the wait limit passes, or accepting or
// reading fails. Browsers open spare connections ahead of need and may leave them silent, so no
// connection waits for another.
class CodeWaiter {
 public:
  CodeWaiter(asio::io_context& io, tcp::acceptor& acceptor, std::string_view expected_state)
      : io_(io), acceptor_(acceptor), expected_state_(expected_state) {}

  Result<std::string> run(std::chrono::milliseconds limit) {
    asio::steady_timer deadline(io_, limit);
    // Fires only if the limit passes; a cancelled timer reports an error code and is ignored.
    deadline.async_wait([this](boost::system::error_code ec) {
      if (!ec) finish(error("Timeout: login non completato."));
    });
    do_accept();
    // Runs one handler at a time, so `outcome_` is checked after each accept, read or timeout.
    while (!outcome_ && io_.run_one() > 0) {
    }
    deadline.cancel();
    boost::system::error_code ignored;
    // Closing the acceptor and the unread connections releases the port and ends their pending
    // operations before the result is returned.
    acceptor_.close(ignored);
    for (const auto& connection : open_) connection->socket.close(ignored);
    return outcome_ ? *outcome_ : error("Timeout: login non completato.");
  }

 private:
  using Shared = std::shared_ptr<Connection>;

  void finish(Result<std::string> outcome) {
    // The first outcome wins; a later timeout or read result is dropped.
    if (!outcome_) outcome_ = std::move(outcome);
  }

  void do_accept() {
    auto connection = std::make_shared<Connection>(io_);
    acceptor_.async_accept(connection->socket, [this, connection](boost::system::error_code ec) {
      on_accept(connection, ec);
    });
  }

  void on_accept(const Shared& connection, boost::system::error_code ec) {
    // Handlers that run after the outcome is set do nothing.
    if (outcome_) return;
    if (ec) return finish(error(ec.message()));
    // Kept in `open_` so run can close it if the wait ends before it sends anything.
    open_.insert(connection);
    connection->socket.async_read_some(
        asio::buffer(connection->buffer),
        [this, connection](boost::system::error_code ec, size_t n) { on_read(connection, ec, n); });
    // The next accept is armed at once, so a silent connection never holds up the others.
    do_accept();
  }

  void on_read(const Shared& connection, boost::system::error_code ec, size_t size) {
    if (outcome_) return;
    // An empty read or a reset gives zero bytes, an empty target and therefore a stray request
    // answered with "ok".
    open_.erase(connection);
    // A peer that closes before sending anything (a spare connection the browser gives up,
    // sometimes with a reset) reads as an empty request.
    if (ec && ec != asio::error::eof && ec != asio::error::connection_reset) {
      return finish(error(ec.message()));
    }
    std::string text = utf8_lossy(std::string_view(connection->buffer.data(), size));
    RequestMeaning meaning = interpret_request(text, expected_state_);
    // A stray request is answered and the wait goes on, since no outcome is set.
    if (std::holds_alternative<StrayRequest>(meaning)) return respond(connection->socket, "ok");
    if (auto* unparsable = std::get_if<UnparsableRedirect>(&meaning)) {
      close(connection->socket);
      return finish(error(unparsable->description));
    }
    respond(connection->socket, completion_page);
    finish(std::get<Redirect>(meaning).outcome);
  }

  // Writes one answer and closes the connection; failures are ignored.
  static void respond(tcp::socket& socket, std::string_view body) {
    boost::system::error_code ignored;
    asio::write(socket, asio::buffer(listener_answer(body)), ignored);
    // The send side is shut down before closing so the browser sees the end of the answer.
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    close(socket);
  }

  static void close(tcp::socket& socket) {
    boost::system::error_code ignored;
    socket.close(ignored);
  }

  asio::io_context& io_;
  tcp::acceptor& acceptor_;
  std::string_view expected_state_;
  std::set<Shared> open_;  // accepted and not read yet
  std::optional<Result<std::string>> outcome_;
};

}  // namespace

// E.g. the body "ok" gives "Content-Length: 2".
std::string listener_answer(std::string_view body) {
  std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  answer += std::to_string(body.size());
  answer += "\r\nConnection: close\r\n\r\n";
  answer += body;
  return answer;
}

RequestMeaning interpret_request(std::string_view bytes, std::string_view expected_state) {
  std::string_view target = request_target(bytes);
  // A prefix test, so "/oauth/x" or "/oauthx" also counts as a redirect.
  if (!target.starts_with("/oauth")) return StrayRequest{};
  Result<std::string> query = query_of(target);
  if (!query) return UnparsableRedirect{query.error()};

  std::optional<std::string> code, state, failure;
  // When a name repeats, its last value is the one kept.
  for (auto& [name, value] : form_decode(*query)) {
    if (name == "code") code = value;
    if (name == "state") state = value;
    if (name == "error") failure = value;
  }
  // An error parameter takes precedence over any state or code in the same query.
  if (failure) return Redirect{error("Outline ha rifiutato il login: " + *failure)};
  if (!state || *state != expected_state) {
    return Redirect{error("State non corrispondente, login annullato.")};
  }
  if (!code) return Redirect{error("Nessun authorization code nella risposta.")};
  return Redirect{*code};
}

Result<std::string> wait_for_code(std::string_view expected_state, const LoopbackOptions& options) {
  const std::string unavailable = "Porta " + std::to_string(options.port) + " non disponibile: ";
  asio::io_context io;
  tcp::acceptor acceptor(io);

  boost::system::error_code ec;
  tcp::resolver resolver(io);
  // numeric_service means the port is used as a number and never looked up as a service name.
  auto endpoints = resolver.resolve(options.address, std::to_string(options.port),
                                    tcp::resolver::numeric_service, ec);
  if (ec) return error(unavailable + ec.message());
  std::string last_failure = "could not resolve to any address";
  bool listening = false;
  auto try_listen = [&](const tcp::endpoint& endpoint) {
    // Closing first discards whatever an earlier failed attempt left open.
    acceptor.close(ec);
    acceptor.open(endpoint.protocol(), ec);
    // reuse_address lets the port be bound again while sockets of an earlier sign-in linger.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    return !ec;
  };
  for (const auto& entry : endpoints) {
    listening = try_listen(entry.endpoint());
    if (listening) break;
    // Only the failure of the last endpoint tried is reported; with no endpoints the initial text
    // remains.
    last_failure = ec.message();
  }
  if (!listening) return error(unavailable + last_failure);

  CodeWaiter waiter(io, acceptor, expected_state);
  return waiter.run(options.wait_limit);
}

}  // namespace tarn
