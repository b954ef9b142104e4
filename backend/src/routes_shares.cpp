// shares/info, shares/create, shares/update, shares/revoke: a document's public link, managed at
// Outline with the caller's token. A share is answered as {id, documentId, published, url}.
#include "router.hpp"

#include <map>

namespace backend {

namespace {

// Missing members become null, and published is false unless Outline sent a boolean, so the answer
// always carries the same four keys.
Json present(const Json& share) {
  auto member = [&](const char* name) { return share.contains(name) ? share[name] : Json(nullptr); };
  return {{"id", member("id")},
          {"documentId", member("documentId")},
          {"published", share.contains("published") && share["published"].is_boolean() ? share["published"] : Json(false)},
          {"url", member("url")}};
}

// The document's own share among those shares.info lists (which may add a parent's share).
std::optional<Json> own_share(const Json& body, const std::string& document_id, const std::string& share_id = "") {
  // Any malformed shape yields nothing rather than an error; the first share whose documentId
  // matches, and whose id matches when share_id is given, is the one returned.
  if (!body.is_object() || !body.contains("data") || !body["data"].is_object()) return std::nullopt;
  const Json& data = body["data"];
  if (!data.contains("shares") || !data["shares"].is_array()) return std::nullopt;
  for (const Json& share : data["shares"]) {
    if (!share.is_object() || share.value("documentId", Json()) != Json(document_id)) continue;
    if (!share_id.empty() && share.value("id", Json()) != Json(share_id)) continue;
    return share;
  }
  return std::nullopt;
}

// Used on shares.create and shares.update answers, whose data is the share itself; any other shape
// gives a null share.
Json share_in(const Json& body) {
  if (body.is_object() && body.contains("data") && body["data"].is_object()) return present(body["data"]);
  return nullptr;
}

void info(const std::shared_ptr<RouteCall>& call) {
  const auto document_id = call->required_text("documentId");
  if (!document_id) return;
  call->services.outline.call("shares.info", call->token, {{"documentId", *document_id}},
                              [call, document_id = *document_id](const OutlineAnswer& answer) {
                                // Outline answers 204 without a body when the document has no share.
                                if (answer.status == 204) return call->respond({200, {{"share", nullptr}}});
                                // A refused answer has already been answered by refused, so the
                                // callback only returns.
                                if (call->refused(answer)) return;
                                const auto share = own_share(answer.body, document_id);
                                // Finding no own share, for example when only a parent's share is
                                // listed, answers a null share rather than 404.
                                call->respond({200, {{"share", share ? present(*share) : Json(nullptr)}}});
                              });
}

void create(const std::shared_ptr<RouteCall>& call) {
  const auto document_id = call->required_text("documentId");
  if (!document_id) return;
  call->services.outline.call("shares.create", call->token, {{"documentId", *document_id}},
                              [call](const OutlineAnswer& answer) {
                                if (call->refused(answer)) return;
                                // A documents change is announced only after Outline accepted the
                                // new share.
                                call->announce("documents");
                                call->respond({200, {{"share", share_in(answer.body)}}});
                              });
}

// Runs `then` when `shareId` names the document's own share; answers 404 otherwise.
void with_own_share(const std::shared_ptr<RouteCall>& call, std::function<void(const std::string& share_id)> then) {
  const auto document_id = call->required_text("documentId");
  if (!document_id) return;
  const auto share_id = call->required_text("shareId");
  if (!share_id) return;
  call->services.outline.call(
      "shares.info", call->token, {{"documentId", *document_id}},
      [call, document_id = *document_id, share_id = *share_id, then = std::move(then)](const OutlineAnswer& answer) {
        // The 204 check comes first so the bodiless no-share answer reaches the 404 below instead
        // of being handed to refused.
        if (answer.status != 204 && call->refused(answer)) return;
        // A share id from another document, or a parent's share, fails own_share and is refused
        // with 404 before any change is sent to Outline.
        if (answer.status == 204 || !own_share(answer.body, document_id, share_id)) {
          return call->respond(refusal(404, "That share does not belong to this document."));
        }
        then(share_id);
      });
}

void update(const std::shared_ptr<RouteCall>& call) {
  // published is checked before the ownership lookup, so a bad body costs no Outline call.
  if (!call->body.contains("published") || !call->body["published"].is_boolean()) {
    return call->respond(refusal(400, "published must be true or false."));
  }
  with_own_share(call, [call](const std::string& share_id) {
    // Sends only the share id and published, read from the call's body, which the captured call
    // pointer keeps alive.
    call->services.outline.call("shares.update", call->token, {{"id", share_id}, {"published", call->body["published"]}},
                                [call](const OutlineAnswer& answer) {
                                  if (call->refused(answer)) return;
                                  call->announce("documents");
                                  call->respond({200, {{"share", share_in(answer.body)}}});
                                });
  });
}

void revoke(const std::shared_ptr<RouteCall>& call) {
  with_own_share(call, [call](const std::string& share_id) {
    // Same two-step path as update: ownership through shares.info, then shares.revoke with the
    // share id.
    call->services.outline.call("shares.revoke", call->token, {{"id", share_id}}, [call](const OutlineAnswer& answer) {
      if (call->refused(answer)) return;
      call->announce("documents");
      call->respond({200, {{"success", true}}});
    });
  });
}

}  // namespace

RouteHandler share_route(const std::string& route) {
  // Built once on first use; an unknown route gives nullptr.
  static const std::map<std::string, RouteHandler> routes = {
      {"shares/info", info}, {"shares/create", create}, {"shares/update", update}, {"shares/revoke", revoke}};
  const auto found = routes.find(route);
  return found == routes.end() ? nullptr : found->second;
}

}  // namespace backend
