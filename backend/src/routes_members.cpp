// members/add|remove and collections/members/add|remove: who may read or edit a document or a
// collection, changed at Outline with the caller's token. Adding someone who is already a member
// changes their permission.
#include "router.hpp"

#include <map>

namespace backend {

namespace {

struct Target {
  const char* id_field;  // the body member naming the document or collection
  const char* add;       // Outline's methods
  const char* remove;
  const char* kind;      // what the change message says changed
};

constexpr Target kDocument{"documentId", "documents.add_user", "documents.remove_user", "documents"};
constexpr Target kCollection{"collectionId", "collections.add_user", "collections.remove_user", "collections"};

void change(const std::shared_ptr<RouteCall>& call, const Target& target, bool adding) {
  const auto id = call->required_text(target.id_field);
  if (!id) return;
  const auto user_id = call->required_text("userId");
  if (!user_id) return;
  Json request = {{"id", *id}, {"userId", *user_id}};
  if (adding) {
    const Json permission = call->body.value("permission", Json());
    if (permission != "read" && permission != "read_write") {
      return call->respond(refusal(400, "permission must be \"read\" or \"read_write\"."));
    }
    request["permission"] = permission;
  }
  call->services.outline.call(adding ? target.add : target.remove, call->token, request,
                              [call, kind = std::string(target.kind)](const OutlineAnswer& answer) {
                                if (call->refused(answer)) return;
                                call->announce(kind);
                                call->respond({200, {{"success", true}}});
                              });
}

}  // namespace

RouteHandler member_route(const std::string& route) {
  static const std::map<std::string, RouteHandler> routes = {
      {"members/add", [](const std::shared_ptr<RouteCall>& call) { change(call, kDocument, true); }},
      {"members/remove", [](const std::shared_ptr<RouteCall>& call) { change(call, kDocument, false); }},
      {"collections/members/add", [](const std::shared_ptr<RouteCall>& call) { change(call, kCollection, true); }},
      {"collections/members/remove", [](const std::shared_ptr<RouteCall>& call) { change(call, kCollection, false); }},
  };
  const auto found = routes.find(route);
  return found == routes.end() ? nullptr : found->second;
}

}  // namespace backend
