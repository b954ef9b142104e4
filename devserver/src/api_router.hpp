// POST /api/<method>: body decoding, authentication, route scopes, dispatch to the method's
// handler, and Outline's success and error envelopes.
#pragma once

#include "access.hpp"
#include "http_types.hpp"
#include "params.hpp"
#include "presenters.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class App;

// Who is calling, and what their credential allows.
struct Identity {
  enum class Kind { oauth, api_key, session };
  User user;
  Team team;
  Kind kind = Kind::oauth;
  std::optional<std::vector<std::string>> scopes;  // nullopt: every method
};

struct Pagination {
  std::int64_t limit = 25;
  std::int64_t offset = 0;
  Json json(const std::string& method, std::optional<std::int64_t> total) const;
  // The page of `items` this pagination selects.
  template <class T>
  std::vector<T> slice(const std::vector<T>& items) const {
    if (offset >= static_cast<std::int64_t>(items.size())) return {};
    const auto from = items.begin() + offset;
    const auto to = items.size() - static_cast<std::size_t>(offset) > static_cast<std::size_t>(limit)
                        ? from + limit
                        : items.end();
    return std::vector<T>(from, to);
  }
};

class ApiCall {
 public:
  ApiCall(App& app, const HttpRequest& request, std::string method, Params params, std::optional<Identity> identity);

  App& app;
  const HttpRequest& request;
  const std::string method;
  const Params params;
  const std::optional<Identity> identity;

  const User& user() const;  // 401 when the call is anonymous
  Access& access();
  Presenter presenter() const;
  Pagination pagination() const;
  std::string now() const;
  // The query-string value of `name`, if any.
  std::optional<std::string> query(const std::string& name) const;

 private:
  std::unique_ptr<Access> access_;
};

enum class RouteAuth { required, optional };

struct ApiRoute {
  std::function<HttpResponse(ApiCall&)> handler;
  std::vector<std::string> verbs{"POST"};
  RouteAuth auth = RouteAuth::required;
};

using RouteTable = std::map<std::string, ApiRoute>;

// Answers with the envelope: {pagination?, data, policies?, status: 200, ok: true}.
HttpResponse api_ok(Json data, Json policies = nullptr, Json pagination = nullptr);
HttpResponse api_success();  // {success: true, status: 200, ok: true}
HttpResponse api_error_response(int status, const std::string& id, const std::string& message);

// Lookups by UUID, urlId or "slug-urlId"; nullopt when missing (deleted collections count as
// missing, deleted documents do not).
std::optional<Collection> find_collection(Store& store, const std::string& id);
std::optional<Document> find_document(Store& store, const std::string& id);

// The collection or document named by `id` when `allowed` holds for the caller. Outline loads
// these without failing on a missing row and then authorises, so a missing one is a 403 too.
Collection collection_allowing(ApiCall& call, const std::string& id, bool (*allowed)(const CollectionAbilities&));
Document document_allowing(ApiCall& call, const std::string& id, bool (*allowed)(const DocumentAbilities&));
// Every descendant of a document, however deep (deleted ones included).
std::vector<Document> descendants(Store& store, const std::string& root);
// The id of the nearest ancestor of `d` for which `wanted` holds. The walk up stops after 1000
// levels, so a cycle in the stored tree cannot hang a request.
std::optional<std::string> nearest_ancestor(Store& store, const Document& d,
                                            const std::function<bool(const std::string& id)>& wanted);

// Webhook events carrying the presented model.
void emit_document_event(ApiCall& call, const std::string& event, const Document& document);
void emit_collection_event(ApiCall& call, const std::string& event, const Collection& collection);
// The membership as `model`, with its document or collection and the member.
void emit_membership_event(ApiCall& call, const std::string& event, const Membership& membership, const User& member);

// Each file of API methods adds its routes here.
void add_auth_and_user_routes(RouteTable& routes);
void add_collection_routes(RouteTable& routes);
void add_document_routes(RouteTable& routes);
void add_membership_routes(RouteTable& routes);
void add_attachment_routes(RouteTable& routes);
void add_share_routes(RouteTable& routes);

class ApiRouter {
 public:
  explicit ApiRouter(App& app);
  HttpResponse handle(const HttpRequest& request);

 private:
  std::optional<Identity> authenticate(const HttpRequest& request, const Params& params, const std::string& method);
  App& app_;
  RouteTable routes_;
};

}  // namespace devserver
