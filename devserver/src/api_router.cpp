/*
 * Turns `/api/<method>` requests into JSON responses. `handle` looks up the route and verb,
 * decodes the body into Params, authenticates from the Authorization header, a body or query
 * token, or a session cookie, then runs the handler inside a store transaction through an ApiCall.
 * ApiCall carries the app, request, params and optional identity, and builds an Access only when a
 * handler first asks for permissions. The helpers here build the success, error and pagination
 * envelopes, resolve collections and documents by UUID or url id, walk document trees, and queue
 * events. `handle` flushes those events after the transaction returns and discards them when an
 * exception escapes.
 */
#include "api_router.hpp"

#include "api_error.hpp"
#include "app.hpp"
#include "crypto.hpp"
#include "form_data.hpp"
#include "ids.hpp"
#include "scopes.hpp"
#include "text_case.hpp"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace devserver {

// ---- envelopes ----------------------------------------------------------------------------

HttpResponse api_ok(Json data, Json policies, Json pagination) {
  // Null pagination or policies are left out of the envelope instead of being sent as null.
  Json body = Json::object();
  if (!pagination.is_null()) body["pagination"] = std::move(pagination);
  body["data"] = std::move(data);
  if (!policies.is_null()) body["policies"] = std::move(policies);
  body["status"] = 200;
  body["ok"] = true;
  return HttpResponse::json(200, body);
}

// For endpoints that change state and return no data.
HttpResponse api_success() { return HttpResponse::json(200, {{"success", true}, {"status", 200}, {"ok", true}}); }

HttpResponse api_error_response(int status, const std::string& id, const std::string& message) {
  return HttpResponse::json(status, {{"ok", false}, {"error", id}, {"status", status}, {"message", message}});
}

// nextPath is always present, even on the last page. With limit 25 and offset 50 on users.list it
// is "/api/users.list?limit=25&offset=75". The total appears only when the caller knows it.
Json Pagination::json(const std::string& method, std::optional<std::int64_t> total) const {
  Json out = {{"limit", limit},
              {"offset", offset},
              {"nextPath", "/api/" + method + "?limit=" + std::to_string(limit) + "&offset=" +
                               std::to_string(offset + limit)}};
  if (total) out["total"] = *total;
  return out;
}

// ---- call context -------------------------------------------------------------------------

ApiCall::ApiCall(App& app_, const HttpRequest& request_, std::string method_, Params params_,
                 std::optional<Identity> identity_)
    : app(app_),
      request(request_),
      method(std::move(method_)),
      params(std::move(params_)),
      identity(std::move(identity_)) {}

// Any handler calling this requires a signed-in caller, even on a route whose auth is optional.
const User& ApiCall::user() const {
  if (!identity) throw authentication_required();
  return identity->user;
}

// Access is built once per call and reused for every later permission check in the same call.
Access& ApiCall::access() {
  if (!access_) {
    if (!identity) throw authentication_required();
    access_ = std::make_unique<Access>(app.store(), identity->user, identity->team);
  }
  return *access_;
}

// Works without an identity by passing null user and team.
Presenter ApiCall::presenter() const {
  return Presenter(app.store(), app.base_url(), identity ? &identity->user : nullptr,
                   identity ? &identity->team : nullptr);
}

std::string ApiCall::now() const { return app.clock().now_iso(); }

// The query string is parsed again on each call, and form::last_value picks the value.
std::optional<std::string> ApiCall::query(const std::string& name) const {
  return form::last_value(form::parse_urlencoded(request.query), name);
}

namespace {

// limit and offset come from the body or, failing that, the query string.
std::optional<std::int64_t> pagination_value(const ApiCall& call, const std::string& name, const std::string& label) {
  // A non-null body value wins over the query string, and a null one falls through to the query.
  // Body integers are used directly; other non-string types such as floats or booleans give 400.
  // Strings must be fully numeric: "20" gives 20, but "20x", " 20" and "" all fail.
  std::string text;
  if (call.params.has(name) && !call.params.is_null(name)) {
    const Json& v = call.params.body()[name];
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (!v.is_string()) throw invalid_request("Pagination " + label + " must be a valid number");
    text = v.get<std::string>();
  } else if (auto q = call.query(name)) {
    text = *q;
  } else {
    return std::nullopt;
  }
  std::int64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw invalid_request("Pagination " + label + " must be a valid number");
  }
  return n;
}

}  // namespace

// Values that are absent keep Pagination's defaults. An explicit limit must be within 1 to 100,
// and an offset must be 0 or more.
Pagination ApiCall::pagination() const {
  Pagination p;
  if (const auto limit = pagination_value(*this, "limit", "limit")) {
    if (*limit <= 0) throw invalid_request("Pagination limit must be greater than 0");
    if (*limit > 100) throw invalid_request("Pagination limit is too large (max 100)");
    p.limit = *limit;
  }
  if (const auto offset = pagination_value(*this, "offset", "offset")) {
    if (*offset < 0) throw invalid_request("Pagination offset must be a positive number");
    p.offset = *offset;
  }
  return p;
}

// ---- lookups and events -------------------------------------------------------------------

std::optional<Collection> find_collection(Store& store, const std::string& id) {
  // A UUID is looked up directly; any other string goes through ids::url_id_of, and one with no
  // url id finds nothing. A deleted collection counts as not found.
  std::optional<Collection> found;
  if (ids::is_uuid(id)) {
    found = store.collection(id);
  } else if (const auto url_id = ids::url_id_of(id)) {
    found = store.collection_by_url_id(*url_id);
  }
  if (found && found->deleted_at) return std::nullopt;
  return found;
}

// Unlike find_collection, this returns deleted documents, so callers must check deleted_at
// themselves.
std::optional<Document> find_document(Store& store, const std::string& id) {
  if (ids::is_uuid(id)) return store.document(id);
  if (const auto url_id = ids::url_id_of(id)) return store.document_by_url_id(*url_id);
  return std::nullopt;
}

Collection collection_allowing(ApiCall& call, const std::string& id, bool (*allowed)(const CollectionAbilities&)) {
  const auto found = find_collection(call.app.store(), id);
  // A missing collection and a forbidden one both give 403, so the response never reveals which it
  // was. access() also requires a signed-in caller.
  if (!found || !allowed(call.access().collection(*found))) throw authorization_error();
  return *found;
}

Document document_allowing(ApiCall& call, const std::string& id, bool (*allowed)(const DocumentAbilities&)) {
  const auto found = find_document(call.app.store(), id);
  if (!found || !allowed(call.access().document(*found))) throw authorization_error();
  return *found;
}

// A depth-first walk using an explicit stack. It returns every descendant of root at any level,
// but not root itself.
std::vector<Document> descendants(Store& store, const std::string& root) {
  std::vector<Document> out;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string id = pending.back();
    pending.pop_back();
    for (Document& child : store.children(id)) {
      pending.push_back(child.id);
      out.push_back(std::move(child));
    }
  }
  return out;
}

// Starts at the direct parent and returns the first ancestor id that `wanted` accepts. It stops
// after 1000 steps or when a parent's document is missing, but that missing parent's id is still
// checked first.
std::optional<std::string> nearest_ancestor(Store& store, const Document& d,
                                            const std::function<bool(const std::string& id)>& wanted) {
  std::optional<std::string> parent = d.parent_document_id;
  for (int depth = 0; parent && depth < 1000; ++depth) {
    if (wanted(*parent)) return parent;
    const auto up = store.document(*parent);
    parent = up ? up->parent_document_id : std::nullopt;
  }
  return std::nullopt;
}

void emit_document_event(ApiCall& call, const std::string& event, const Document& document) {
  // Returns before any presenting work when nothing listens for events.
  if (!call.app.wants_events()) return;
  // The model is presented with no viewer, not from the caller's point of view.
  const Presenter present(call.app.store(), call.app.base_url(), nullptr, nullptr);
  call.app.emit(event, call.user().id, {{"id", document.id}, {"model", present.document(document)}});
}

void emit_collection_event(ApiCall& call, const std::string& event, const Collection& collection) {
  if (!call.app.wants_events()) return;
  const Presenter present(call.app.store(), call.app.base_url(), nullptr, nullptr);
  call.app.emit(event, call.user().id, {{"id", collection.id}, {"model", present.collection(collection)}});
}

void emit_membership_event(ApiCall& call, const std::string& event, const Membership& membership, const User& member) {
  if (!call.app.wants_events()) return;
  Store& store = call.app.store();
  const Presenter present(store, call.app.base_url(), nullptr, nullptr);
  Json payload = {{"id", membership.id}, {"model", present.membership(membership)}};
  // A membership carrying a document id gets only the document attached, never the collection.
  if (membership.document_id) {
    if (const auto d = store.document(*membership.document_id)) payload["document"] = present.document(*d);
  } else if (membership.collection_id) {
    if (const auto c = store.collection(*membership.collection_id)) payload["collection"] = present.collection(*c);
  }
  payload["user"] = present.user(member);
  call.app.emit(event, call.user().id, std::move(payload));
}

// ---- router -------------------------------------------------------------------------------

ApiRouter::ApiRouter(App& app) : app_(app) {
  // Each register call writes into the same table, so a later registration of the same name
  // replaces an earlier one.
  add_auth_and_user_routes(routes_);
  add_collection_routes(routes_);
  add_document_routes(routes_);
  add_membership_routes(routes_);
  add_attachment_routes(routes_);
  add_share_routes(routes_);
}

namespace {

Params decode_body(const HttpRequest& request) {
  const std::string type = form::media_type(request.header("content-type").value_or(""));
  // A body of only whitespace counts as empty and gives empty Params.
  const bool blank = request.body.find_first_not_of(" \t\r\n") == std::string::npos;
  // Like Outline's body parser: JSON and forms are read, any other body (an upload) is not.
  const bool json = type.empty() || type == "application/json" || type.ends_with("+json");
  if (blank || (!json && type != "application/x-www-form-urlencoded")) return Params();
  if (type == "application/x-www-form-urlencoded") {
    Json body = Json::object();
    // Form values are all stored as strings; on a repeated key, a later assignment replaces an
    // earlier one.
    for (auto& [key, value] : form::parse_urlencoded(request.body)) body[key] = value;
    return Params(std::move(body));
  }
  return Params::from_json(request.body);
}

}  // namespace

std::optional<Identity> ApiRouter::authenticate(const HttpRequest& request, const Params& params,
                                                const std::string& method) {
  std::optional<std::string> token;
  bool from_header = false;
  // The header takes precedence over a body or query token. It needs exactly one space, with text
  // on both sides, and the scheme is matched case-insensitively: "bearer abc" passes, but "Bearer
  // abc" fails.
  if (const auto header = request.header("authorization")) {
    const std::size_t space = header->find(' ');
    const bool two_parts = space != std::string::npos && space > 0 && space + 1 < header->size() &&
                           header->find(' ', space + 1) == std::string::npos;
    if (!two_parts) throw authentication_required(R"(Bad Authorization header format. Format is "Authorization: Bearer <token>")");
    if (lower(header->substr(0, space)) != "bearer") throw authentication_required(R"(Bad Authorization header format. Format is "Authorization: Bearer <token>")");
    token = header->substr(space + 1);
    from_header = true;
  } else if (auto body_token = params.body().find("token");
             body_token != params.body().end() && body_token->is_string()) {
    token = body_token->get<std::string>();
  } else if (auto query_token = form::last_value(form::parse_urlencoded(request.query), "token")) {
    token = query_token;
  }

  Store& store = app_.store();
  const std::int64_t now = app_.clock().now_ms();
  Identity identity;
  std::string user_id;
  // With no token, only a session cookie on a GET signs the caller in. Anything else is treated as
  // anonymous.
  if (!token) {
    // A browser session (set by the consent page) only opens GET downloads.
    const auto session = form::cookie_value(request.header("cookie").value_or(""), "accessToken");
    if (!session || request.method != "GET") return std::nullopt;
    // The cookie value is hashed with SHA-256 before the lookup, so the store is queried by hash.
    const auto owner = store.session_user(crypto::sha256_hex(*session), now);
    if (!owner) return std::nullopt;
    user_id = *owner;
    identity.kind = Identity::Kind::session;
  } else if (token->rfind("ol_at_", 0) == 0) {
    if (!from_header) throw authentication_required();
    const auto record = store.token_by_access(crypto::sha256_hex(*token));
    if (!record || record->revoked_at_ms || record->rotated_at_ms) throw authentication_required("Invalid access token");
    if (record->access_expires_at_ms <= now) throw authentication_required("Access token is expired");
    user_id = record->user_id;
    identity.kind = Identity::Kind::oauth;
    identity.scopes = scopes::split(record->scope);
  } else if (token->rfind("ol_api_", 0) == 0) {
    const auto key = store.api_key(crypto::sha256_hex(*token));
    if (!key) throw authentication_required("Invalid API key");
    if (key->expires_at_ms && *key->expires_at_ms <= now) throw authentication_required("API key is expired");
    user_id = key->user_id;
    identity.kind = Identity::Kind::api_key;
    if (key->scope) identity.scopes = scopes::split(*key->scope);
  } else {
    throw authentication_required("Unable to decode token");
  }

  auto user = store.user(user_id);
  auto team = user ? store.team(user->team_id) : std::nullopt;
  // A missing user and a missing team give the same message.
  if (!user || !team) throw authentication_required("Invalid access token");
  if (user->suspended) throw ApiError(403, "user_suspended", "Your access has been suspended by a workspace admin");
  // Scopes are checked against the method name. Identities without scopes, such as sessions and
  // unscoped API keys, skip this check.
  if (identity.scopes && !scopes::can_access(*identity.scopes, method)) {
    throw authorization_error(identity.kind == Identity::Kind::api_key
                                  ? "API key does not have access to this resource"
                                  : "Access token does not have access to this resource");
  }
  identity.user = std::move(*user);
  identity.team = std::move(*team);
  return identity;
}

HttpResponse ApiRouter::handle(const HttpRequest& request) {
  // The method is the path after "/api/", so "/api/users.list" gives "users.list".
  const std::string method = request.path.substr(std::string("/api/").size());
  try {
    const auto route = routes_.find(method);
    // An unknown method and a wrong HTTP verb both answer 404.
    if (route == routes_.end() ||
        std::find(route->second.verbs.begin(), route->second.verbs.end(), request.method) == route->second.verbs.end()) {
      throw not_found("Endpoint not found");
    }
    // The body is decoded before authentication because the token may be inside it.
    Params params = decode_body(request);
    std::optional<Identity> identity = authenticate(request, params, method);
    // Routes with optional auth run anonymously when no identity is found.
    if (!identity && route->second.auth == RouteAuth::required) throw authentication_required();
    ApiCall call(app_, request, method, std::move(params), std::move(identity));
    // Events queued by the handler are held until this returns.
    HttpResponse response = app_.store().transaction([&] { return route->second.handler(call); });
    app_.flush_events();  // only once the change is committed
    return response;
  } catch (const ApiError& error) {
    // Events queued by a failed call are dropped.
    app_.discard_events();
    return api_error_response(error.status(), error.id(), error.what());
  } catch (const std::exception& error) {
    app_.discard_events();
    // Unexpected exceptions are logged with the method name, while the client sees only a generic
    // 500.
    std::cerr << "[devserver] " << method << " failed: " << error.what() << "\n";
    return api_error_response(500, "internal_error", "Internal error");
  }
}

}  // namespace devserver
