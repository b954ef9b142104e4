// A small blocking HTTP/1.1 client for the contract tests. Every call has a time limit, so a
// server that hangs fails the test instead of stalling it.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devserver::testing {

using Json = nlohmann::ordered_json;

struct Reply {
  int status = 0;  // 0 when the server closed the connection without answering
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  // The body parsed as JSON (discarded when it is not); parsed once and kept with the reply.
  Json& json() const;
  std::string header(const std::string& name) const;

 private:
  mutable std::optional<Json> parsed_;
};

class HttpClient {
 public:
  explicit HttpClient(int port) : port_(port) {}

  Reply request(const std::string& method, const std::string& target, const std::string& body = "",
                const std::vector<std::pair<std::string, std::string>>& headers = {});
  // POST /api/<method> with a JSON body and, when given, a bearer token.
  Reply api(const std::string& method, const Json& body, const std::string& token = "");
  Reply post_form(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields);
  Reply admin(const std::string& operation, const Json& body, const std::string& admin_token,
              const std::string& method = "POST");
  // Writes `bytes` as they are (then ends the sending side when `end_sending`) and reads
  // until the server closes (or the time limit).
  std::string raw(const std::string& bytes, bool end_sending = false);

 private:
  int port_;
};

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);
// The query parameter `name` of a URL or target.
std::string query_param(const std::string& url, const std::string& name);

}  // namespace devserver::testing
