/*
 * Runs the browser sign-in and sign-out against the configured Outline server. sign_in makes a
 * PKCE verifier and a state, opens the address from authorize_url in the browser, waits for the
 * code on the loopback listener and trades it through post_token, which posts a form to the token
 * endpoint and turns the JSON answer into tokens. sign_out drops the stored tokens, then asks the
 * server to revoke one. The token set in host.state changes only after a full success or at
 * sign-out.
 */
#include "sign_in.h"

#include <curl/curl.h>

#include <memory>

#include "pkce.h"
#include "token_cache.h"

namespace tarn {
namespace {

using nlohmann::json;

// The methods the interface calls, then the ones the companion backend calls with the user's
// token to share documents and change members (Outline refuses them to a token without them).
std::string join_scope() {
  static constexpr const char* methods[] = {
      "auth.info",           "collections.list",        "collections.create",
      "collections.documents", "documents.info",        "documents.list",
      "documents.search",    "documents.create",        "documents.update",
      "documents.delete",    "collections.delete",      "documents.memberships",
      "collections.memberships", "userMemberships.list", "users.list",
      "attachments.create",  "attachments.redirect",    "files.create",
      "files.get",           "shares.info",             "shares.create",
      "shares.update",       "shares.revoke",           "documents.add_user",
      "documents.remove_user", "collections.add_user",  "collections.remove_user"};
  // Each method gets the /api/ prefix and a single space before it, as in "/api/auth.info
  // /api/collections.list …".
  std::string scope;
  for (const char* method : methods) {
    if (!scope.empty()) scope += ' ';
    scope += "/api/";
    scope += method;
  }
  return scope;
}

HttpRequest form_post(const std::string& url, const FormPairs& form) {
  HttpRequest request;
  request.url = url;
  request.content_type = "application/x-www-form-urlencoded";
  request.body = form_encode(form);
  return request;
}

// The server's message of a refused token request: error_description, else error, when a string.
std::string refusal_message(const json& answer) {
  if (answer.is_object()) {
    auto it = answer.find("error_description");
    // error is consulted only when error_description is absent: {"error":"invalid_grant"} gives
    // invalid_grant, but a non-string error_description yields the fallback text even if error is
    // present.
    if (it == answer.end()) it = answer.find("error");
    if (it != answer.end() && it->is_string()) return it->get<std::string>();
  }
  return "errore sconosciuto";
}

}  // namespace

const std::string requested_scope = join_scope();

Result<std::string> authorize_url(const std::string& outline_url, const std::string& client_id,
                                  const std::string& redirect_uri, const std::string& state,
                                  const std::string& code_challenge) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  std::string base = outline_url + "/oauth/authorize";
  if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0)) {
    return error(curl_url_strerror(code));
  }
  // The parameters are appended as text: the URL parser would rewrite their percent escapes.
  std::string query;
  // An existing query of the address is kept and joined to the new parameters with &.
  char* existing = nullptr;
  if (curl_url_get(url.get(), CURLUPART_QUERY, &existing, 0) == CURLUE_OK && existing) {
    query = std::string(existing) + '&';
    curl_free(existing);
  }
  // The query and fragment are cleared so the address comes back bare and the parameters can
  // follow a single ?, as in <server>/oauth/authorize?client_id=…&code_challenge_method=S256.
  curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  char* address = nullptr;
  if (CURLUcode code = curl_url_get(url.get(), CURLUPART_URL, &address, 0)) {
    return error(curl_url_strerror(code));
  }
  std::string text = std::string(address) + '?' + query;
  curl_free(address);
  text += form_encode(FormPairs{{"client_id", client_id},
                                {"redirect_uri", redirect_uri},
                                {"response_type", "code"},
                                {"scope", requested_scope},
                                {"state", state},
                                {"code_challenge", code_challenge},
                                {"code_challenge_method", "S256"}});
  return text;
}

Result<Tokens> post_token(const Host& host, const FormPairs& form) {
  auto response =
      send_http(form_post(host.state.config.outline_url + "/oauth/token", form), host.settings.http);
  if (!response) return error(response.error());
  json answer;
  // The body is decoded before the status is looked at, so an error answer that is not JSON
  // reports the decoding failure rather than the status.
  try {
    answer = json::parse(response->body);
  } catch (const json::exception& failure) {
    return error(std::string("error decoding response body: ") + failure.what());
  }
  if (response->status >= 200 && response->status <= 299) {
    return tokens_from_response(answer, host.now());
  }
  // A refusal reads like "Token endpoint 400 Bad Request: invalid_grant", or carries just the
  // number when the reason phrase is empty.
  std::string status = std::to_string(response->status);
  if (!response->reason.empty()) status += " " + response->reason;
  return error("Token endpoint " + status + ": " + refusal_message(answer));
}

Result<Unit> sign_in(Host& host) {
  const Config config = host.state.config;
  if (config.client_id.empty()) return error("OUTLINE_CLIENT_ID non configurato.");
  // The verifier stays in memory and is sent only in the token request, while the authorize
  // address carries its hash.
  const std::string verifier = random_string(64);
  const std::string state = random_string(24);
  const std::string redirect_uri = host.settings.redirect_uri();

  auto address =
      authorize_url(config.outline_url, config.client_id, redirect_uri, state, challenge_for(verifier));
  if (!address) return error(address.error());
  // The browser is asked first; the listener opens right after, long before a person can finish
  // signing in.
  if (auto opened = host.opener.open(*address); !opened) return error(opened.error());

  auto code = wait_for_code(state, host.settings.loopback);
  if (!code) return error(code.error());

  // redirect_uri is sent again unchanged, since the token request must match the one the code was
  // issued for.
  auto tokens = post_token(host, FormPairs{{"grant_type", "authorization_code"},
                                           {"code", *code},
                                           {"client_id", config.client_id},
                                           {"redirect_uri", redirect_uri},
                                           {"code_verifier", verifier}});
  if (!tokens) return error(tokens.error());
  set_tokens(host.state, *tokens);
  return Unit{};
}

void sign_out(Host& host) {
  const Config config = host.state.config;
  std::optional<Tokens> tokens = current_tokens(host.state);
  // Tokens are cleared before any network call, so the user is signed out even when revocation
  // fails or the server is unreachable; the revoke result is ignored.
  set_tokens(host.state, std::nullopt);
  if (!tokens) return;
  // The refresh token is revoked when one exists; otherwise the access token is sent.
  const std::string& token = tokens->refresh_token ? *tokens->refresh_token : tokens->access_token;
  (void)send_http(form_post(config.outline_url + "/oauth/revoke",
                            FormPairs{{"token", token}, {"client_id", config.client_id}}),
                  host.settings.http);
}

}  // namespace tarn
