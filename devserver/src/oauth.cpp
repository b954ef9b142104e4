/*
 * Implements an OAuth 2 authorization server on top of the app's options, clock and store.
 * authorize_page validates a GET request and then does one of two things: it approves at once, or
 * it renders a consent page and keeps the request in pending_ under a random request id.
 * authorize_decision removes that entry and, on allow, calls approve, which stores a one-time code
 * and redirects with it. token runs token_from_code or token_from_refresh inside a store
 * transaction, and both end in issue_tokens. In this file, codes, tokens and session cookies reach
 * the store only as SHA-256 hex hashes, and their plaintext leaves only in responses.
 */
#include "oauth.hpp"

#include "app.hpp"
#include "consent_page.hpp"
#include "crypto.hpp"
#include "form_data.hpp"
#include "scopes.hpp"

#include <algorithm>
#include <set>

namespace devserver {

namespace {

// Ten minutes (10 * 60 * 1000 = 600000 ms) to answer a consent page. After that,
// authorize_decision rejects it and the next authorize_page purges it.
constexpr std::int64_t kConsentLifetimeMs = 10 * 60 * 1000;
// A rotated refresh token replayed within this window is only rejected; replayed later, it also
// revokes its whole grant.
constexpr std::int64_t kReuseGraceMs = 10 * 1000;  // concurrent refreshes with one token are tolerated
// Thirty days, 2592000000 ms; divided by 1000 it also gives the session cookie's Max-Age of
// 2592000 seconds.
constexpr std::int64_t kSessionLifetimeMs = 30LL * 24 * 3600 * 1000;

// A 401 would be labelled invalid_client and any other status invalid_request. Every caller in
// this file passes the default 400, so the label is always invalid_request, even for "Invalid
// client" texts. The no-store and no-cache headers keep error answers out of caches.
HttpResponse oauth_error(const std::string& description, int status = 400) {
  HttpResponse r = HttpResponse::json(
      status, {{"error", status == 401 ? "invalid_client" : "invalid_request"}, {"error_description", description}});
  r.with_header("Cache-Control", "no-store").with_header("Pragma", "no-cache");
  return r;
}

std::string with_query(const std::string& uri, const std::string& query) {
  return uri + (uri.find('?') == std::string::npos ? "?" : "&") + query;
}

// RFC 7636: 43 to 128 unreserved characters.
bool valid_verifier(const std::string& verifier) {
  // Length is counted in bytes. std::isalnum on the unsigned-cast char follows the C locale, so in
  // the default locale only ASCII letters and digits pass.
  if (verifier.size() < 43 || verifier.size() > 128) return false;
  return std::all_of(verifier.begin(), verifier.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
  });
}

}  // namespace

// Every endpoint is built from the app's base_url. The advertised lists are fixed here and do not
// read the options.
HttpResponse OAuthServer::discovery() const {
  const std::string& base = app_.base_url();
  return HttpResponse::json(200, {{"issuer", base},
                                  {"authorization_endpoint", base + "/oauth/authorize"},
                                  {"token_endpoint", base + "/oauth/token"},
                                  {"revocation_endpoint", base + "/oauth/revoke"},
                                  {"response_types_supported", {"code"}},
                                  {"grant_types_supported", {"authorization_code", "refresh_token"}},
                                  {"token_endpoint_auth_methods_supported", {"client_secret_post", "none"}},
                                  {"code_challenge_methods_supported", {"S256"}},
                                  {"scopes_supported", {"read", "write"}}});
}

// Every failure in this method answers with a 400 JSON error rather than a redirect, so the
// browser is never sent to the redirect URI for a rejected request. For repeated query parameters,
// form::last_value takes the last occurrence.
HttpResponse OAuthServer::authorize_page(const HttpRequest& request) {
  const form::Pairs query = form::parse_urlencoded(request.query);
  const Options& options = app_.options();
  const auto client_id = form::last_value(query, "client_id");
  if (!client_id || client_id->empty()) return oauth_error("Missing parameter: `client_id`");
  // There is a single client: its id must equal options.client_id exactly.
  if (*client_id != options.client_id) return oauth_error("Invalid client: client is invalid");
  const auto redirect_uri = form::last_value(query, "redirect_uri");
  if (!redirect_uri || redirect_uri->empty()) return oauth_error("Missing parameter: `redirect_uri`");
  // The match against the registered list is exact, with no normalisation, so even a
  // trailing-slash difference is refused.
  if (std::find(options.redirect_uris.begin(), options.redirect_uris.end(), *redirect_uri) ==
      options.redirect_uris.end()) {
    return oauth_error("Invalid request: `redirect_uri` does not match the client's registered URIs");
  }
  // An absent response_type compares unequal to "code", so absence is refused as well.
  if (form::last_value(query, "response_type") != "code") {
    return oauth_error("Unsupported response type: `response_type` is not supported");
  }
  const auto state = form::last_value(query, "state");
  if (!state || state->empty()) return oauth_error("Missing parameter: `state`");
  AuthorizationRequest pending;
  pending.client_id = *client_id;
  pending.redirect_uri = *redirect_uri;
  pending.state = *state;
  pending.scope = form::last_value(query, "scope").value_or("read write");  // what the web page substitutes
  // The scope must pass valid_for_oauth and must also split into at least one scope; otherwise it
  // is refused.
  if (!scopes::valid_for_oauth(pending.scope) || scopes::split(pending.scope).empty()) {
    return oauth_error("Invalid scope: Requested scope is invalid");
  }
  pending.challenge = form::last_value(query, "code_challenge");
  // An empty code_challenge counts as none. A code issued without a challenge is later refused by
  // token_from_code, so it can never be exchanged.
  if (pending.challenge && pending.challenge->empty()) pending.challenge.reset();
  // Without code_challenge_method the method is plain, and the verifier must then equal the
  // challenge exactly.
  pending.challenge_method = form::last_value(query, "code_challenge_method").value_or("plain");
  if (pending.challenge_method != "S256" && pending.challenge_method != "plain") {
    return oauth_error("Invalid request: transform algorithm '" + pending.challenge_method + "' not supported");
  }
  pending.expires_at_ms = app_.clock().now_ms() + kConsentLifetimeMs;

  // With auto-approve configured, the consent page and pending_ are skipped and the browser is
  // redirected with a code straight away.
  if (const auto& user_id = app_.auto_approve_user_id()) return approve(pending, *user_id);

  // Expired pending entries are purged only here, each time a consent page is rendered.
  // authorize_decision also checks expiry on its own, so a stale entry is never honoured.
  std::erase_if(pending_, [&](const auto& entry) { return entry.second.expires_at_ms <= app_.clock().now_ms(); });
  ConsentView view;
  // The random id ties the submitted consent form to the pending_ entry stored below.
  view.request_id = crypto::random_hex(16);
  view.client_id = pending.client_id;
  view.redirect_uri = pending.redirect_uri;
  view.scopes = scopes::split(pending.scope);
  Store& store = app_.store();
  std::optional<std::string> signed_in;
  // A browser holding an accessToken cookie from an earlier consent is mapped back to its user
  // through the hash, so that user can be preselected.
  if (const auto session = form::cookie_value(request.header("cookie").value_or(""), "accessToken")) {
    signed_in = store.session_user(crypto::sha256_hex(*session), app_.clock().now_ms());
  }
  // Teams are listed by name and suspended users are skipped. A user returned for several teams
  // gets one row per team.
  for (const auto& team_row : store.db().query("SELECT id, name FROM teams ORDER BY name")) {
    for (const User& u : store.team_users(team_row.text(0))) {
      if (u.suspended) continue;
      // The label has the form "name <email> — team (role)". The last field marks the row as
      // selected when it is the signed-in user.
      view.users.push_back({u.id, u.name + " <" + u.email + "> — " + team_row.text(1) + " (" + u.role + ")",
                            signed_in == u.id});
    }
  }
  // With no signed-in user, the first row is preselected. If the cookie names a user who is absent
  // from the list, no row is selected.
  if (!signed_in && !view.users.empty()) view.users.front().selected = true;
  pending_[view.request_id] = pending;
  HttpResponse r = HttpResponse::text(200, "text/html; charset=utf-8", consent_page(view));
  // DENY and frame-ancestors 'none' forbid embedding the consent page in any frame, and no-store
  // keeps it out of caches.
  r.with_header("Cache-Control", "no-store")
      .with_header("X-Frame-Options", "DENY")
      .with_header("Content-Security-Policy", "frame-ancestors 'none'");
  return r;
}

HttpResponse OAuthServer::authorize_decision(const HttpRequest& request) {
  // A body that is not form-encoded is refused before any pending entry is looked up or removed.
  if (form::media_type(request.header("content-type").value_or("")) != "application/x-www-form-urlencoded") {
    return oauth_error("Invalid request: the consent form must be form-encoded");
  }
  const form::Pairs fields = form::parse_urlencoded(request.body);
  const auto request_id = form::last_value(fields, "request_id");
  // A missing request_id maps to end() and takes the same path as an unknown id.
  const auto found = request_id ? pending_.find(*request_id) : pending_.end();
  if (found == pending_.end() || found->second.expires_at_ms <= app_.clock().now_ms()) {
    return oauth_error("Invalid request: the authorization request is unknown or has expired");
  }
  // The entry is copied before erasing, because erase invalidates found.
  const AuthorizationRequest pending = found->second;
  pending_.erase(found);  // each consent page answers once
  // Any decision other than the exact value "allow", including no decision, is a denial. It
  // redirects with access_denied and the original state.
  if (form::last_value(fields, "decision") != "allow") {
    return HttpResponse::redirect(with_query(
        pending.redirect_uri, "error=access_denied&state=" + form::encode(pending.state)));
  }
  const auto user_id = form::last_value(fields, "user_id");
  const auto user = user_id ? app_.store().user(*user_id) : std::nullopt;
  // The pending entry is already gone at this point, so a bad user choice needs a fresh
  // authorization request.
  if (!user || user->suspended) return oauth_error("Invalid request: choose a user to sign in as");
  HttpResponse r = approve(pending, user->id);
  // Like a browser signed in to Outline: attachment links then open in this browser.
  const std::string session = crypto::random_hex(32);
  // Only the hash is stored. The cookie's Max-Age of 2592000 seconds matches the stored expiry.
  app_.store().insert_session(crypto::sha256_hex(session), user->id, app_.clock().now_ms() + kSessionLifetimeMs);
  r.with_header("Set-Cookie", "accessToken=" + session + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
                                  std::to_string(kSessionLifetimeMs / 1000));
  return r;
}

// Creates an "ol_ac_" code and stores its hash together with the client, redirect URI, scope and
// PKCE data; token_from_code checks each of these later. The code lives for
// options.code_lifetime_s, which defaults to 300 s. The redirect carries the code and the state,
// both URL-encoded.
HttpResponse OAuthServer::approve(const AuthorizationRequest& request, const std::string& user_id) {
  const std::string code = "ol_ac_" + crypto::random_hex(32);
  AuthorizationCode record;
  record.user_id = user_id;
  record.client_id = request.client_id;
  record.redirect_uri = request.redirect_uri;
  record.scope = request.scope;
  record.challenge = request.challenge;
  record.challenge_method = request.challenge_method;
  record.expires_at_ms = app_.clock().now_ms() + app_.options().code_lifetime_s * 1000;
  app_.store().insert_code(crypto::sha256_hex(code), record);
  return HttpResponse::redirect(
      with_query(request.redirect_uri, "code=" + form::encode(code) + "&state=" + form::encode(request.state)));
}

// Every call creates a new record id. A given grant_id (the refresh path) is kept, so a chain of
// rotations shares one grant that revoke_grant can end; without one, a new UUID starts a grant.
// client_id always comes from the options, and expires_in is in seconds.
Json OAuthServer::issue_tokens(const std::string& user_id, const std::string& scope,
                               const std::optional<std::string>& grant_id) {
  const std::string access = "ol_at_" + crypto::random_hex(32);
  const std::string refresh = "ol_rt_" + crypto::random_hex(32);
  const std::int64_t now = app_.clock().now_ms();
  const Options& options = app_.options();
  OAuthToken record;
  record.id = crypto::uuid_v4();
  record.grant_id = grant_id.value_or(crypto::uuid_v4());
  record.user_id = user_id;
  record.client_id = options.client_id;
  record.scope = scope;
  record.access_expires_at_ms = now + options.token_lifetime_s * 1000;
  record.refresh_expires_at_ms = now + options.refresh_lifetime_s * 1000;
  app_.store().insert_token(record, crypto::sha256_hex(access), crypto::sha256_hex(refresh));
  return {{"access_token", access},
          {"token_type", "Bearer"},
          {"expires_in", options.token_lifetime_s},
          {"refresh_token", refresh},
          {"scope", scope}};
}

// grant_type and client_id are checked before dispatch. The chosen grant's checks, and its consume
// or rotate step, run within one store transaction.
HttpResponse OAuthServer::token(const HttpRequest& request) {
  if (form::media_type(request.header("content-type").value_or("")) != "application/x-www-form-urlencoded") {
    return oauth_error("Invalid request: content must be application/x-www-form-urlencoded");
  }
  const form::Pairs fields = form::parse_urlencoded(request.body);
  const auto grant_type = form::last_value(fields, "grant_type");
  if (!grant_type || grant_type->empty()) return oauth_error("Missing parameter: `grant_type`");
  const auto client_id = form::last_value(fields, "client_id");
  if (!client_id || client_id->empty()) return oauth_error("Missing parameter: `client_id`");
  if (*client_id != app_.options().client_id) return oauth_error("Invalid client: client is invalid");
  HttpResponse answer;
  if (*grant_type == "authorization_code") {
    answer = app_.store().transaction([&] { return token_from_code(fields); });
  } else if (*grant_type == "refresh_token") {
    answer = app_.store().transaction([&] { return token_from_refresh(fields); });
  } else {
    return oauth_error("Unsupported grant type: `grant_type` is invalid");
  }
  return answer;
}

HttpResponse OAuthServer::token_from_code(const form::Pairs& fields) {
  // The code_verifier field must be present, but may be empty at this step. Its content is
  // validated only after the code itself has been checked.
  const auto verifier = form::last_value(fields, "code_verifier");
  // A public client without a secret must prove itself with PKCE.
  if (!verifier) return oauth_error("Invalid client: cannot retrieve client credentials");
  const auto code = form::last_value(fields, "code");
  if (!code || code->empty()) return oauth_error("Missing parameter: `code`");
  const std::string hash = crypto::sha256_hex(*code);
  Store& store = app_.store();
  const auto record = store.code(hash);
  // A code that was already used is refused without revoking anything. client_id here was already
  // matched against the options in token.
  if (!record || record->used || record->client_id != form::last_value(fields, "client_id")) {
    return oauth_error("Invalid grant: authorization code is invalid");
  }
  if (record->expires_at_ms <= app_.clock().now_ms()) return oauth_error("Invalid grant: authorization code has expired");
  // The redirect_uri field must equal the one stored with the code; an absent field compares
  // unequal.
  if (form::last_value(fields, "redirect_uri") != record->redirect_uri) return oauth_error("Invalid request: `redirect_uri` is invalid");
  if (!record->challenge || !valid_verifier(*verifier)) return oauth_error("Invalid grant: code verifier is invalid");
  const std::string expected =
      record->challenge_method == "S256" ? crypto::base64url(crypto::sha256_raw(*verifier)) : *verifier;
  if (!crypto::constant_time_equal(expected, *record->challenge)) {
    return oauth_error("Invalid grant: code verifier is invalid");
  }
  // Tokens are issued only after consume_code reports success. When it reports false, the code is
  // treated as invalid.
  if (!store.consume_code(hash)) return oauth_error("Invalid grant: authorization code is invalid");
  HttpResponse r = HttpResponse::json(200, issue_tokens(record->user_id, record->scope));
  r.with_header("Cache-Control", "no-store").with_header("Pragma", "no-cache");
  return r;
}

HttpResponse OAuthServer::token_from_refresh(const form::Pairs& fields) {
  const auto refresh = form::last_value(fields, "refresh_token");
  if (!refresh || refresh->empty()) return oauth_error("Missing parameter: `refresh_token`");
  Store& store = app_.store();
  const std::int64_t now = app_.clock().now_ms();
  const auto record = store.token_by_refresh(crypto::sha256_hex(*refresh));
  // A refresh token whose record was revoked is refused like an unknown one.
  if (!record || record->client_id != form::last_value(fields, "client_id") || record->revoked_at_ms) {
    return oauth_error("Invalid grant: refresh token is invalid");
  }
  if (record->rotated_at_ms) {
    // A rotated token shown again long after its rotation was probably stolen: end the grant.
    if (now - *record->rotated_at_ms > kReuseGraceMs) store.revoke_grant(record->grant_id, now);
    return oauth_error("Invalid grant: refresh token is invalid");
  }
  // Expiry is checked after rotation, so an expired but rotated token still goes through reuse
  // handling.
  if (record->refresh_expires_at_ms <= now) return oauth_error("Invalid grant: refresh token has expired");
  std::string scope = record->scope;
  if (const auto narrower = form::last_value(fields, "scope")) {
    const auto granted = scopes::split(record->scope);
    const std::set<std::string> allowed(granted.begin(), granted.end());
    const auto asked = scopes::split(*narrower);
    // An empty request fails, and every asked scope must be among those granted. Example: granted
    // "read write" and asked "read" passes, and the new pair carries only read.
    const bool subset = !asked.empty() && std::all_of(asked.begin(), asked.end(), [&](const std::string& s) {
      return allowed.count(s) > 0;
    });
    if (!subset) return oauth_error("Invalid scope: Requested scope is invalid");
    scope = *narrower;
  }
  // The old record is rotated before the new pair is issued. The new pair inherits grant_id, so a
  // later replay of the old token can end the whole chain.
  store.rotate_token(record->id, now);
  HttpResponse r = HttpResponse::json(200, issue_tokens(record->user_id, scope, record->grant_id));
  r.with_header("Cache-Control", "no-store").with_header("Pragma", "no-cache");
  return r;
}

// Always answers 200 success, whether the token was missing, unknown or already revoked.
HttpResponse OAuthServer::revoke(const HttpRequest& request) {
  std::optional<std::string> token;
  if (form::media_type(request.header("content-type").value_or("")) == "application/json") {
    // Parsing without exceptions yields a discarded value on bad JSON; that value is not an
    // object, so token stays empty.
    const Json body = Json::parse(request.body, nullptr, false);
    if (body.is_object() && body.contains("token") && body["token"].is_string()) token = body["token"];
  } else {
    token = form::last_value(form::parse_urlencoded(request.body), "token");
  }
  if (token) {
    // Access and refresh token share one record: revoking either ends both.
    Store& store = app_.store();
    const std::string hash = crypto::sha256_hex(*token);
    auto record = store.token_by_access(hash);
    // The access-token hash is tried first, then the refresh-token hash; both lead to the same
    // record.
    if (!record) record = store.token_by_refresh(hash);
    if (record) store.revoke_token(record->id, app_.clock().now_ms());
  }
  return HttpResponse::json(200, {{"success", true}});
}

}  // namespace devserver
