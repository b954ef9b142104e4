// Transport-neutral request and response values: the HTTP server turns Beast messages into
// these, and every handler (API, OAuth, admin) works with them alone.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

using Json = nlohmann::ordered_json;

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as received, query included
  std::string path;    // target without the query
  std::string query;   // raw query string, without "?"
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  bool peer_is_loopback = false;

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool drop_connection = false;  // close the socket without answering

  static HttpResponse json(int status, const Json& body) {
    HttpResponse r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    // Text a client sent may come back in an answer (an error naming a value); bytes that are not
    // UTF-8 are replaced rather than failing the answer.
    r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return r;
  }
  static HttpResponse text(int status, std::string content_type, std::string body) {
    HttpResponse r;
    r.status = status;
    r.headers.emplace_back("Content-Type", std::move(content_type));
    r.body = std::move(body);
    return r;
  }
  static HttpResponse no_content() {
    HttpResponse r;
    r.status = 204;
    return r;
  }
  static HttpResponse redirect(std::string location) {
    HttpResponse r;
    r.status = 302;
    r.headers.emplace_back("Location", std::move(location));
    return r;
  }
  static HttpResponse dropped() {
    HttpResponse r;
    r.drop_connection = true;
    return r;
  }
  HttpResponse& with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

}  // namespace devserver
