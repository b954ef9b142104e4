/*
 * Decides, from a request's header, how the rest is read, and builds the answers. limit_header
 * lets the header parser accept the largest body of any route, kDeliveryLimit; after_header then
 * picks the step for the path and checks a declared Content-Length against that route's own limit.
 * The body parser built next gets that limit through limit_body or limit_delivery. read_failure
 * maps a failed read to 413, 431, 400 or a silent close, and response_for writes every answer as
 * JSON.
 */
#include "request_reading.hpp"

#include "router.hpp"

#include <boost/asio/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace backend {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

Answer too_large() { return refusal(413, "The request body is too large."); }

AfterHeader refuse(Answer answer) { return {AfterHeader::Step::refuse, std::move(answer), nullptr}; }

}  // namespace

void limit_header(HeaderParser& parser) {
  parser.header_limit(kHeaderLimit);
  parser.body_limit(kDeliveryLimit);
}

void limit_body(JsonParser& parser) { parser.body_limit(kBodyLimit); }

void limit_delivery(DeliveryParser& parser, std::shared_ptr<SignatureCheck> check) {
  parser.body_limit(kDeliveryLimit);
  parser.get().body().check = std::move(check);
}

// Splits at the first '?': "/tarn/x?a=1?b" gives path "/tarn/x" and query "a=1?b"; with no '?' the
// query is empty.
RequestLine request_line(const http::request_header<>& header) {
  const std::string target(header.target());
  const std::size_t question = target.find('?');
  return {std::string(header.method_string()), target.substr(0, question),
          question == std::string::npos ? "" : target.substr(question + 1)};
}

// A request without Content-Length gives no length here and is held to its size only by the
// parser's body limit.
AfterHeader after_header(const Services& services, const RequestLine& line, const HeaderParser& parser) {
  const auto& request = parser.get();
  const auto length = parser.content_length();
  if (line.path == "/tarn/live") {
    if (line.method != "GET") return refuse(refusal(405, "Use GET to open the live socket."));
    if (!beast::websocket::is_upgrade(request)) {
      return refuse(refusal(426, "/tarn/live opens a WebSocket; this request is not a WebSocket upgrade."));
    }
    return {AfterHeader::Step::open_live, {}, nullptr};
  }
  if (line.path == "/tarn/webhook") {
    if (line.method != "POST") return refuse(refusal(405, "Use POST for /tarn/webhook."));
    const auto signature = request.find("Outline-Signature");
    // The signature header is checked before any body byte is read; begin_delivery gives either a
    // refusal or the check the body passes through.
    auto begun = begin_delivery(services, signature == request.end() ? std::nullopt
                                                                      : std::optional<std::string_view>(signature->value()));
    if (auto* refused = std::get_if<Answer>(&begun)) return refuse(std::move(*refused));
    if (length && *length > kDeliveryLimit) return refuse(too_large());
    return {AfterHeader::Step::read_delivery, {}, std::get<std::shared_ptr<SignatureCheck>>(std::move(begun))};
  }
  // GET /_health is answered without reading a body; other methods fall through and the router
  // answers 404, as the path is not under /tarn/.
  if (line.path == "/_health" && line.method == "GET") return {AfterHeader::Step::answer, {200, {{"ok", true}}}, nullptr};
  if (length && *length > kBodyLimit) return refuse(too_large());
  return {AfterHeader::Step::read_body, {}, nullptr};
}

// The comparison ignores case, so "100-Continue" counts; a missing Expect field is empty and does
// not match.
bool expects_continue(const http::fields& fields) { return beast::iequals(fields[http::field::expect], "100-continue"); }

void answer_request(Services& services, const RequestLine& line, const http::request<http::string_body>& request,
                    Respond respond) {
  std::optional<std::string> bearer;
  // A malformed Authorization value leaves bearer empty, and the router answers 401 as for a
  // missing header.
  if (const auto authorization = request.find(http::field::authorization); authorization != request.end()) {
    bearer = bearer_token(authorization->value());
  }
  handle_request(services, line.method, line.path, bearer, request.body(), std::move(respond));
}

std::optional<Answer> read_failure(beast::error_code ec) {
  if (ec == http::error::body_limit) return too_large();
  if (ec == http::error::buffer_overflow || ec == http::error::header_limit) {
    return refusal(431, "The request header is too large.");
  }
  // These codes mean the peer closed, the read timed out or it was cancelled; nothing is written
  // then.
  const bool gone = ec == http::error::end_of_stream || ec == http::error::partial_message ||
                    ec == beast::error::timeout || ec == net::error::eof || ec == net::error::connection_reset ||
                    ec == net::error::operation_aborted;
  if (gone) return std::nullopt;
  return refusal(400, "This is not an HTTP request this backend understands.");
}

Response response_for(const Answer& answer, unsigned version, bool keep_alive) {
  Response message;
  message.version(version);
  message.result(static_cast<unsigned>(answer.status));
  message.set(http::field::server, "tarn-backend");
  message.set(http::field::content_type, "application/json; charset=utf-8");
  // Refusals may quote the request's target, which need not be UTF-8; a throwing dump would end
  // the network thread.
  message.body() = answer.body.dump(-1, ' ', false, Json::error_handler_t::replace);
  message.keep_alive(keep_alive);
  // Sets Content-Length from the body.
  message.prepare_payload();
  return message;
}

}  // namespace backend
