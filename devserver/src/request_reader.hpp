// How the server reads one request: Beast's parser under the server's limits, and the step from
// Beast's message to the transport-neutral HttpRequest. The sessions of http_server.cpp read from
// their sockets with it; the fuzz target (fuzz/devserver_request.cpp) feeds it bytes.
#pragma once

#include "http_types.hpp"
#include "options.hpp"

#include <boost/beast/http.hpp>

#include <cstddef>

namespace devserver {

inline constexpr std::size_t kHeaderLimit = 64 * 1024;
inline constexpr std::size_t kJsonBodyLimit = 5 * 1024 * 1024;  // Outline's JSON limit

using RequestMessage = boost::beast::http::request<boost::beast::http::string_body>;
using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// The largest body read: the JSON limit, or the largest upload with room for its form around it.
std::size_t body_limit(const Options& options);

// Gives a fresh parser the header limit and `body_limit`.
void apply_limits(RequestParser& parser, std::size_t body_limit);

HttpRequest to_request(RequestMessage&& message, bool peer_is_loopback);

}  // namespace devserver
