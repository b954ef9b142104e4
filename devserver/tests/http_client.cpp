#include "http_client.hpp"

#include "form_data.hpp"
#include "text_case.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>

namespace devserver::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
// The limit is reset before connect, before the write and before each read, so each step gets its
// own ten seconds instead of sharing one budget.
constexpr auto kTimeLimit = std::chrono::seconds(10);
}

Json& Reply::json() const {
  // Parsing has exceptions off, so an unparsable body becomes a discarded value instead of
  // throwing. parsed_ keeps the result, so later calls return the same object, and the reference
  // stays valid as long as the reply does.
  if (!parsed_) parsed_ = Json::parse(body, nullptr, false);
  return *parsed_;
}

std::string Reply::header(const std::string& name) const {
  // Keys were lowered when stored, so name must be passed in lower case; a missing header gives an
  // empty string.
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

Reply HttpClient::request(const std::string& method, const std::string& target, const std::string& body,
                          const std::vector<std::pair<std::string, std::string>>& headers) {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kTimeLimit);
  // Each request has its own io_context and stream, so calls share nothing and the socket closes
  // when they go out of scope.
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)));
  http::request<http::string_body> message{http::string_to_verb(method), target, 11};
  message.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
  // set replaces a field of the same name, so a caller's Host header overrides the one above.
  for (const auto& [name, value] : headers) message.set(name, value);
  message.body() = body;
  // Content-Length is derived from the body, so this must come after the body is assigned.
  message.prepare_payload();
  // This sends Connection: close, so the server may close after answering and no connection
  // lingers between calls.
  message.keep_alive(false);
  stream.expires_after(kTimeLimit);
  http::write(stream, message);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // This raises the parser's smaller default body limit, so large responses are read instead of
  // failing with a limit error.
  parser.body_limit(64 * 1024 * 1024);
  beast::error_code ec;
  stream.expires_after(kTimeLimit);
  http::read(stream, buffer, parser, ec);
  Reply reply;
  // A server that closes or resets without any response is reported as status 0 with empty headers
  // and body; every other read error throws.
  if (ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::connection_reset) {
    return reply;  // closed without an answer
  }
  if (ec) throw beast::system_error(ec);
  const auto& response = parser.get();
  reply.status = static_cast<int>(response.result_int());
  for (const auto& field : response) {
    // Lowering names here is what makes header() lookups independent of case. A field sent twice
    // keeps only its last value.
    reply.headers[lower(field.name_string())] = std::string(field.value());
  }
  reply.body = response.body();
  return reply;
}

Reply HttpClient::api(const std::string& method, const Json& body, const std::string& token) {
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/json"},
                                                           {"Accept", "application/json"}};
  if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
  // The method name becomes a path under /api/, and the Authorization header is added only when a
  // token is given.
  return request("POST", "/api/" + method, body.dump(), headers);
}

Reply HttpClient::post_form(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
  return request("POST", path, form_encode(fields), {{"Content-Type", "application/x-www-form-urlencoded"}});
}

Reply HttpClient::admin(const std::string& operation, const Json& body, const std::string& admin_token,
                        const std::string& method) {
  // A null Json sends an empty body, for operations that take no input; the method parameter
  // allows verbs other than POST.
  return request(method, "/__admin/" + operation, body.is_null() ? "" : body.dump(),
                 {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + admin_token}});
}

std::string HttpClient::raw(const std::string& bytes, bool end_sending) {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kTimeLimit);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)));
  // The bytes go straight to the socket with no HTTP framing, so malformed requests can be sent.
  net::write(stream.socket(), net::buffer(bytes));
  // Half-closing lets the server see the end of input while the response can still be read.
  if (end_sending) stream.socket().shutdown(tcp::socket::shutdown_send);
  std::string received;
  char chunk[4096];
  for (;;) {
    beast::error_code ec;
    stream.expires_after(kTimeLimit);
    // n is appended before the error checks, so nothing received on the final read is lost.
    const std::size_t n = stream.read_some(net::buffer(chunk), ec);
    received.append(chunk, n);
    // Only a timeout throws; end of stream, a reset or any other error ends the loop and returns
    // what arrived.
    if (ec == beast::error::timeout) throw beast::system_error(ec);
    if (ec) break;
  }
  return received;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // '&' goes only between pairs, so an empty list gives "" and {{"a","1"},{"b","x y"}} gives
    // "a=1&b=x+y".
    if (!out.empty()) out += '&';
    out += form::encode(name) + "=" + form::encode(value);
  }
  return out;
}

std::string query_param(const std::string& url, const std::string& name) {
  const std::size_t question = url.find('?');
  if (question == std::string::npos) return {};
  // Everything after the first '?' is parsed as form pairs; a repeated parameter gives its last
  // value, and a missing one or a URL without '?' gives an empty string.
  return form::last_value(form::parse_urlencoded(url.substr(question + 1)), name).value_or("");
}

}  // namespace devserver::testing
