/*
 * Forwards authorised calls. tarn_api checks the method name and runs through send_with_token.
 * That function takes the current token set from the shared AppState, renews it shortly before
 * expiry and once more after a 401, and clears it when renewal or the retry is refused. Refreshes
 * are shared through AppState's refresh map, so concurrent callers holding the same refresh token
 * wait on a single grant. tarn_backend checks the route and sends once, with the current access
 * token and no renewal.
 */
#include "forwarding.h"

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>
#include <cctype>

#include "sign_in.h"
#include "token_cache.h"

namespace tarn {
namespace {

using nlohmann::json;

// A set counts as due when it expires within this margin. For example, with expires_at 1000 and
// now 940, 940 + 60 = 1000 <= 1000, so it is refreshed. A set without expires_at is never due.
constexpr uint64_t expiry_margin_seconds = 60;

bool due_for_refresh(const Host& host, const Tokens& tokens) {
  return tokens.expires_at && *tokens.expires_at <= host.now() + expiry_margin_seconds;
}

HttpRequest authorised(std::string url, const std::string& access_token) {
  HttpRequest request;
  request.url = std::move(url);
  request.bearer_token = access_token;
  return request;
}

Result<Forwarded> forwarded_answer(const Result<HttpResponse>& response) {
  if (!response) return error(response.error());
  return Forwarded{response->status, decode_body(response->body)};
}

Result<Forwarded> send_forwarded(const Host& host, const HttpRequest& request) {
  return forwarded_answer(send_http(request, host.settings.http));
}

// Runs the refresh of `tokens`, or joins the one already running for the same refresh token, and
// stores a successful result before anyone else learns of it.
Result<Tokens> shared_refresh(Host& host, const Tokens& tokens) {
  if (!tokens.refresh_token) return error("Sessione scaduta: nessun refresh token.");
  AppState& state = host.state;
  std::promise<Result<Tokens>> promise;
  std::shared_future<Result<Tokens>> running;
  {
    // The first caller registers its promise's future under the refresh token. Later callers with
    // the same token copy that future and wait on it. The lock is held only for the lookup, never
    // while the network call runs.
    std::lock_guard guard(state.refresh_lock);
    auto found = state.refreshes.find(*tokens.refresh_token);
    if (found != state.refreshes.end()) {
      running = found->second;
    } else {
      state.refreshes.emplace(*tokens.refresh_token, promise.get_future().share());
    }
  }
  if (running.valid()) return running.get();

  // The new set is stored before the promise is fulfilled, so waiters and readers of
  // current_tokens see it together. The map entry is then erased, so a later expiry starts a fresh
  // refresh.
  Result<Tokens> result = refresh_tokens(host, tokens);
  if (result) set_tokens(state, *result);
  promise.set_value(result);
  std::lock_guard guard(state.refresh_lock);
  state.refreshes.erase(*tokens.refresh_token);
  return result;
}

// After a failed refresh: the set another call stored meanwhile (a refresh that won the race, or a
// new sign-in), when there is one and it is not itself due for refresh.
std::optional<Tokens> newer_set(Host& host, const Tokens& stale) {
  std::optional<Tokens> latest = current_tokens(host.state);
  // A set that equals the stale one, or that is itself about to expire, does not count as newer;
  // in that case the refresh error stands.
  if (latest && *latest != stale && !due_for_refresh(host, *latest)) return latest;
  return std::nullopt;
}

// A usable set in place of `tokens`: its refresh, or failing that a newer set stored meanwhile.
Result<Tokens> renewed_set(Host& host, const Tokens& tokens) {
  auto renewed = shared_refresh(host, tokens);
  if (renewed) return renewed;
  if (auto newer = newer_set(host, tokens)) return *newer;
  return renewed;
}

}  // namespace

// Accepts "documents.info" and "a_1.b". Rejects "", ".a", "a." and "a..b", since a dot must sit
// between two non-empty words, and rejects any other character, such as "/" or "-".
bool is_api_method_name(const std::string& path) {
  bool word_started = false;
  for (char c : path) {
    if (c == '.') {
      if (!word_started) return false;
      word_started = false;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word_started = true;
    } else {
      return false;
    }
  }
  return word_started;
}

bool is_backend_route(const std::string& route) {
  if (route.empty() || route.find("..") != std::string::npos) return false;
  for (char c : route) {
    // Whether char is signed or unsigned, bytes above 0x7E fail one of the two range tests, so
    // only printable ASCII other than space passes.
    if (c <= ' ' || c > '~' || c == '?' || c == '#' || c == '%' || c == '\\') return false;
  }
  return true;
}

json decode_body(const std::string& body) {
  // Parsing never throws; an empty or malformed body comes out discarded and is returned as null.
  json value = json::parse(body, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? json(nullptr) : value;
}

Result<Tokens> refresh_tokens(const Host& host, const Tokens& tokens) {
  if (!tokens.refresh_token) return error("Sessione scaduta: nessun refresh token.");
  auto renewed = post_token(host, FormPairs{{"grant_type", "refresh_token"},
                                            {"refresh_token", *tokens.refresh_token},
                                            {"client_id", host.state.config.client_id}});
  if (!renewed) return renewed;
  Tokens result = *renewed;
  // The grant's answer may omit a refresh token; the old one is then carried over so later
  // refreshes still work.
  if (!result.refresh_token) result.refresh_token = tokens.refresh_token;
  return result;
}

Result<HttpResponse> send_with_token(Host& host, const AuthorisedSend& send) {
  std::optional<Tokens> held = current_tokens(host.state);
  if (!held) return error("Non autenticato.");
  Tokens tokens = *held;

  if (due_for_refresh(host, tokens)) {
    auto renewed = renewed_set(host, tokens);
    if (!renewed) return error(renewed.error());
    tokens = *renewed;
  }

  auto first = send(tokens.access_token);
  // Transport errors and any status other than 401 go back to the caller unchanged.
  if (!first || first->status != 401) return first;

  auto retry_with = renewed_set(host, tokens);
  // If renewal fails, the refused set is handed to replace_tokens_if_current with nullopt, and a
  // bare 401 with an empty body is returned, so the caller sees the server's status rather than a
  // transport error.
  if (!retry_with) {
    replace_tokens_if_current(host.state, tokens, std::nullopt);
    HttpResponse refused;
    refused.status = 401;
    return refused;
  }
  auto second = send(retry_with->access_token);
  if (second && second->status == 401) {
    replace_tokens_if_current(host.state, *retry_with, std::nullopt);
  }
  return second;
}

Result<Forwarded> tarn_api(Host& host, const std::string& path, const json& body) {
  if (!current_tokens(host.state)) return error("Non autenticato.");
  if (!is_api_method_name(path)) return error("Percorso API non valido.");
  return forwarded_answer(send_with_token(host, [&](const std::string& access_token) {
    HttpRequest request = authorised(host.state.config.outline_url + "/api/" + path, access_token);
    request.content_type = "application/json";
    request.body = body.dump();
    return send_http(request, host.settings.http);
  }));
}

Result<Forwarded> tarn_backend(Host& host, const std::string& path, const std::string& method,
                               const std::optional<json>& body) {
  const Config& config = host.state.config;
  if (config.rich_api_url.empty()) return error("TARN_RICH_API_URL non configurato.");
  std::optional<Tokens> tokens = current_tokens(host.state);
  if (!tokens) return error("Non autenticato.");

  // Leading slashes are dropped: "//notes/1" becomes "notes/1". An empty or all-slash path makes
  // find_first_not_of return npos; clamping it to size gives an empty route, which is rejected.
  std::string route = path.substr(std::min(path.find_first_not_of('/'), path.size()));
  if (!is_backend_route(route)) return error("Percorso del backend non valido.");

  HttpRequest request = authorised(config.rich_api_url + "/tarn/" + route, tokens->access_token);
  // The method is compared without letter case. Any value other than "get" keeps the request's
  // default method and sends the body as JSON, or the text "null" when there is none.
  if (boost::algorithm::iequals(method, "get")) {
    request.method = HttpRequest::Method::get;
  } else {
    request.content_type = "application/json";
    request.body = body ? body->dump() : "null";
  }
  return send_forwarded(host, request);
}

}  // namespace tarn
