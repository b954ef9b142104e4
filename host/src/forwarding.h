// Authorised forwarding: tarn_api to Outline's API with token refresh, tarn_backend to the
// companion backend.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "host.h"
#include "result.h"

namespace tarn {

struct Forwarded {
  long status = 0;
  nlohmann::json body;  // the decoded JSON body, or null

  nlohmann::json to_json() const { return {{"status", status}, {"body", body}}; }
};

// An Outline API method name: dot-separated words of letters, digits and underscores.
bool is_api_method_name(const std::string& path);

// A companion backend route (leading slashes already removed): non-empty printable ASCII without spaces,
// "..", "?", "#", "%" or "\".
bool is_backend_route(const std::string& route);

// The decoded JSON of an answer body; null for an empty or non-JSON body.
nlohmann::json decode_body(const std::string& body);

// A new token set from the refresh-token grant; keeps the old refresh token when the answer has none.
Result<Tokens> refresh_tokens(const Host& host, const Tokens& tokens);

// Sends one request with the user's access token: refreshed first when it is about to expire,
// and once more after a 401. "Non autenticato." without a token set.
using AuthorisedSend = std::function<Result<HttpResponse>(const std::string& access_token)>;
Result<HttpResponse> send_with_token(Host& host, const AuthorisedSend& send);

Result<Forwarded> tarn_api(Host& host, const std::string& path, const nlohmann::json& body);

Result<Forwarded> tarn_backend(Host& host, const std::string& path, const std::string& method,
                               const std::optional<nlohmann::json>& body);

}  // namespace tarn
