// How a request is read off a connection, apart from the socket: the parsers and their limits,
// the step chosen once the header is in, the answer to a failed read and the answer as it is
// written. HttpSession drives these from its socket; the fuzz target
// (fuzz/backend_request.cpp) feeds them bytes.
#pragma once

#include "http_types.hpp"
#include "routes_webhook.hpp"
#include "services.hpp"

#include <boost/beast/http.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace backend {

inline constexpr std::size_t kHeaderLimit = 16 * 1024;
inline constexpr std::size_t kBodyLimit = 64 * 1024;  // the JSON routes take a few ids
inline constexpr std::size_t kDeliveryLimit = 64 * 1024 * 1024;

using HeaderParser = boost::beast::http::request_parser<boost::beast::http::empty_body>;
using JsonParser = boost::beast::http::request_parser<boost::beast::http::string_body>;
using DeliveryParser = boost::beast::http::request_parser<DeliveryBody>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

// Gives a fresh parser the header limit and the largest body of any route; each route's own
// limit is applied once its path is known.
void limit_header(HeaderParser& parser);
// The body parsers, made from a parser whose header is in.
void limit_body(JsonParser& parser);
void limit_delivery(DeliveryParser& parser, std::shared_ptr<SignatureCheck> check);

struct RequestLine {
  std::string method;
  std::string path;   // the target without its query
  std::string query;
};
RequestLine request_line(const boost::beast::http::request_header<>& header);

// What follows a request's header.
struct AfterHeader {
  enum class Step {
    refuse,         // `answer` without reading the body, and close
    answer,         // `answer`; there is no body to read
    open_live,      // admit the live socket
    read_delivery,  // read the body through `check`
    read_body,      // read a JSON body within kBodyLimit
  };
  Step step;
  Answer answer;
  std::shared_ptr<SignatureCheck> check;
};
AfterHeader after_header(const Services& services, const RequestLine& line, const HeaderParser& parser);

// Whether the client waits for "100 Continue" before it sends the body.
bool expects_continue(const boost::beast::http::fields& fields);

// A request whose JSON body is in, to the router.
void answer_request(Services& services, const RequestLine& line,
                    const boost::beast::http::request<boost::beast::http::string_body>& request, Respond respond);

// The answer to a read that failed with `ec`; nothing when the client is gone and the connection
// just closes.
std::optional<Answer> read_failure(boost::beast::error_code ec);

Response response_for(const Answer& answer, unsigned version, bool keep_alive);

}  // namespace backend
