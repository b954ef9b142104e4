// The OAuth 2 authorisation server: /oauth/authorize (consent page or automatic approval),
// /oauth/token (authorization_code with PKCE, refresh_token with rotation and reuse
// detection), /oauth/revoke and the discovery document. Answers and error texts follow
// Outline's: every grant error is a 400 {"error": "invalid_request", "error_description": ...}.
#pragma once

#include "form_data.hpp"
#include "http_types.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace devserver {

class App;

class OAuthServer {
 public:
  explicit OAuthServer(App& app) : app_(app) {}

  HttpResponse authorize_page(const HttpRequest& request);      // GET /oauth/authorize
  HttpResponse authorize_decision(const HttpRequest& request);  // POST /oauth/authorize
  HttpResponse token(const HttpRequest& request);               // POST /oauth/token
  HttpResponse revoke(const HttpRequest& request);              // POST /oauth/revoke
  HttpResponse discovery() const;

  // A fresh token pair for `user_id` (also used by the admin endpoint); the token answer.
  Json issue_tokens(const std::string& user_id, const std::string& scope,
                    const std::optional<std::string>& grant_id = std::nullopt);

 private:
  struct AuthorizationRequest {
    std::string client_id;
    std::string redirect_uri;
    std::string scope;
    std::string state;
    std::optional<std::string> challenge;
    std::string challenge_method;
    std::int64_t expires_at_ms = 0;
  };

  HttpResponse approve(const AuthorizationRequest& request, const std::string& user_id);
  HttpResponse token_from_code(const form::Pairs& fields);
  HttpResponse token_from_refresh(const form::Pairs& fields);

  App& app_;
  std::map<std::string, AuthorizationRequest> pending_;  // consent pages not yet answered
};

}  // namespace devserver
