/*
 * Sets the Beast parser's header and body limits, and copies a parsed Beast request into an
 * HttpRequest with a split path and query and lower-cased header names.
 */
#include "request_reader.hpp"

#include "text_case.hpp"

#include <algorithm>

namespace devserver {

std::size_t body_limit(const Options& options) {
  // For example, a 10 MiB upload limit gives 10 MiB plus 64 KiB, while a 1 MiB limit still gives
  // the 5 MiB JSON limit.
  return std::max<std::size_t>(kJsonBodyLimit, static_cast<std::size_t>(options.upload_max_size) + 64 * 1024);
}

void apply_limits(RequestParser& parser, std::size_t body_limit) {
  parser.header_limit(kHeaderLimit);
  parser.body_limit(body_limit);
}

HttpRequest to_request(RequestMessage&& message, bool peer_is_loopback) {
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  const std::size_t question = request.target.find('?');
  request.path = request.target.substr(0, question);
  // Without '?' the path is the whole target and query keeps its default. With '?' the query
  // excludes it.
  if (question != std::string::npos) request.query = request.target.substr(question + 1);
  for (const auto& field : message) {
    // Headers keep their order and their duplicates; only the names are lower-cased.
    request.headers.emplace_back(lower(field.name_string()), std::string(field.value()));
  }
  request.body = std::move(message.body());
  request.peer_is_loopback = peer_is_loopback;
  return request;
}

}  // namespace devserver
