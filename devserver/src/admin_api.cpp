/*
 * Serves the test-only admin operations. handle_admin accepts only loopback peers with the admin
 * bearer token, compared in constant time. It looks up "METHOD /path" in a static route table,
 * parses a non-blank body as JSON parameters and runs the matching handler. The handlers act on
 * the app's fault injector, clock, store and OAuth server and answer with a JSON object whose "ok"
 * is true. Any ApiError becomes an error envelope with ok, error, status and message.
 */
#include "admin_api.hpp"

#include "api_error.hpp"
#include "app.hpp"
#include "crypto.hpp"
#include "oauth.hpp"
#include "params.hpp"
#include "scopes.hpp"

#include <functional>
#include <map>

namespace devserver {

namespace {

// "ok" is set last, so a body that carries its own "ok" is overwritten.
HttpResponse admin_ok(Json body = Json::object()) {
  body["ok"] = true;
  return HttpResponse::json(200, body);
}

// The body a forced answer carries when the test gave none: Outline's error envelope.
std::string default_error_body(int status) {
  static const std::map<int, std::string> ids = {{400, "invalid_request"},       {401, "authentication_required"},
                                                 {403, "authorization_error"},   {404, "not_found"},
                                                 {409, "document_conflict"},     {429, "rate_limit_exceeded"},
                                                 {503, "service_unavailable"}};
  const auto found = ids.find(status);
  // An unlisted status picks its id by class: 502 gives "internal_error" and 418 gives
  // "invalid_request".
  const std::string id = found != ids.end() ? found->second : status >= 500 ? "internal_error" : "invalid_request";
  return Json{{"ok", false}, {"error", id}, {"status", status}, {"message", "Injected fault (" + std::to_string(status) + ")"}}
      .dump();
}

// Body precedence: a JSON "body" parameter, serialized as given; else a raw "text" with its
// content type, HTML by default; else the default error envelope. 204 and 304 get no default body.
CannedAnswer canned_answer(const Params& p, int status) {
  CannedAnswer answer;
  answer.status = status;
  if (p.has("body")) {
    answer.body = p.body()["body"].dump();
  } else if (const auto text = p.string("text")) {
    answer.body = *text;
    answer.content_type = p.string("contentType").value_or("text/html; charset=utf-8");
  } else if (status != 204 && status != 304) {
    answer.body = default_error_body(status);
  }
  return answer;
}

std::optional<int> times_of(const Params& p) {
  // Accepts 1 to 1,000,000; an absent "times" gives nullopt.
  const auto times = p.integer("times", 1, 1000000);
  return times ? std::optional<int>(static_cast<int>(*times)) : std::nullopt;
}

std::string method_of(const Params& p) {
  const std::string method = p.required_string("method");
  // Absence is left to required_string; an empty method is rejected here.
  if (method.empty()) throw validation_error("method: must not be empty");
  return method;
}

// A user by e-mail or id.
User user_of(App& app, const std::string& who) {
  auto user = app.store().user_by_id_or_email(who);
  if (!user) throw not_found("No user " + who);
  return *user;
}

using AdminHandler = std::function<HttpResponse(App&, OAuthServer&, const Params&)>;

// Keys are the method, one space and the exact path, as handle_admin builds them; a trailing slash
// or query makes no match.
const std::map<std::string, AdminHandler>& admin_routes() {
  static const std::map<std::string, AdminHandler> routes = {
      {"GET /__admin/faults", [](App& app, OAuthServer&, const Params&) {
         return admin_ok({{"faults", app.faults().describe()}, {"clockOffsetMs", app.clock().offset_ms()}});
       }},
      {"POST /__admin/faults/force", [](App& app, OAuthServer&, const Params& p) {
         const std::string method = method_of(p);
         // Without "status" a forced fault answers 500.
         const int status = static_cast<int>(p.integer("status", 100, 599).value_or(500));
         app.faults().force(method, canned_answer(p, status), times_of(p));
         return admin_ok();
       }},
      {"POST /__admin/faults/drop", [](App& app, OAuthServer&, const Params& p) {
         app.faults().drop(method_of(p), times_of(p));
         return admin_ok();
       }},
      {"POST /__admin/faults/cut", [](App& app, OAuthServer&, const Params& p) {
         app.faults().cut(method_of(p), times_of(p));
         return admin_ok();
       }},
      {"GET /__admin/writes", [](App& app, OAuthServer&, const Params&) {
         return admin_ok({{"writes", app.document_writes()}});
       }},
      {"POST /__admin/faults/latency", [](App& app, OAuthServer&, const Params& p) {
         if (!p.has("ms")) throw validation_error("ms: Required");
         // Up to 600,000 ms, ten minutes; "method" is optional and passed on as given.
         const int ms = static_cast<int>(*p.integer("ms", 0, 600000));
         app.faults().latency(p.string("method"), ms);
         return admin_ok();
       }},
      {"POST /__admin/faults/offline", [](App& app, OAuthServer&, const Params& p) {
         const auto status = p.integer("status", 100, 599);
         // Without a status, going offline passes no canned answer at all.
         app.faults().go_offline(status ? std::optional(canned_answer(p, static_cast<int>(*status))) : std::nullopt);
         return admin_ok();
       }},
      {"POST /__admin/faults/online", [](App& app, OAuthServer&, const Params&) {
         app.faults().go_online();
         return admin_ok();
       }},
      {"POST /__admin/faults/clear", [](App& app, OAuthServer&, const Params& p) {
         app.faults().clear(method_of(p));
         return admin_ok();
       }},
      {"POST /__admin/faults/reset", [](App& app, OAuthServer&, const Params&) {
         app.faults().reset();
         return admin_ok();
       }},
      {"POST /__admin/tokens/expire", [](App& app, OAuthServer&, const Params&) {
         // Expiry is judged against the app's clock, so tokens can be expired after a clock
         // advance.
         const int count = app.store().expire_access_tokens(app.clock().now_ms());
         return admin_ok({{"expired", count}});
       }},
      {"POST /__admin/tokens", [](App& app, OAuthServer& oauth, const Params& p) {
         const User user = user_of(app, p.required_string("user"));
         // The default scope "read write" passes the same OAuth scope check as a given one.
         const std::string scope = p.string("scope").value_or("read write");
         if (!scopes::valid_for_oauth(scope)) throw validation_error("scope: Requested scope is invalid");
         return admin_ok(oauth.issue_tokens(user.id, scope));
       }},
      {"POST /__admin/api-keys", [](App& app, OAuthServer&, const Params& p) {
         const User user = user_of(app, p.required_string("user"));
         // A key without "scope" keeps it nullopt; a given scope is checked item by item.
         ApiKey key{crypto::uuid_v4(), user.id, p.string("scope"), std::nullopt};
         if (key.scope) {
           for (const std::string& item : scopes::split(*key.scope)) {
             if (!scopes::is_valid_item(item)) throw validation_error("scope: " + item + " is not a valid scope");
           }
         }
         // Up to ten years in seconds (315,360,000); "expiresIn": 3600 sets the expiry 3,600,000
         // ms past the app clock's now.
         if (const auto seconds = p.integer("expiresIn", 1, 10LL * 365 * 24 * 3600)) {
           key.expires_at_ms = app.clock().now_ms() + *seconds * 1000;
         }
         // Only the SHA-256 of the key is stored, so the plain value is seen only in this reply.
         const std::string value = "ol_api_" + crypto::random_alnum(38);
         app.store().insert_api_key(key, crypto::sha256_hex(value));
         return admin_ok({{"id", key.id}, {"value", value}});
       }},
      {"POST /__admin/clock/advance", [](App& app, OAuthServer&, const Params& p) {
         if (!p.has("seconds")) throw validation_error("seconds: Required");
         // Seconds from 0 to ten years are turned into milliseconds; the reply carries the new
         // total offset.
         app.clock().advance_ms(*p.integer("seconds", 0, 10LL * 365 * 24 * 3600) * 1000);
         return admin_ok({{"clockOffsetMs", app.clock().offset_ms()}});
       }},
  };
  return routes;
}

}  // namespace

HttpResponse handle_admin(App& app, OAuthServer& oauth, const HttpRequest& request) {
  try {
    // The peer check comes first, so a remote peer gets 403 even with the right token.
    if (!request.peer_is_loopback) throw ApiError(403, "authorization_error", "The admin endpoint answers loopback only");
    const auto header = request.header("authorization").value_or("");
    const std::string expected = "Bearer " + app.admin_token();
    if (!crypto::constant_time_equal(header, expected)) throw authentication_required("Admin token required");
    const auto route = admin_routes().find(request.method + " " + request.path);
    if (route == admin_routes().end()) throw not_found("No such admin operation");
    Params params;
    // A blank or whitespace-only body leaves Params empty, so GET operations need no body.
    if (request.body.find_first_not_of(" \t\r\n") != std::string::npos) params = Params::from_json(request.body);
    return route->second(app, oauth, params);
  } catch (const ApiError& error) {
    return HttpResponse::json(error.status(), {{"ok", false},
                                               {"error", error.id()},
                                               {"status", error.status()},
                                               {"message", error.what()}});
  }
}

}  // namespace devserver
