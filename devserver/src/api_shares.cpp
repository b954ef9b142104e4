// Public links: shares.info, .create, .update, .revoke.
#include "api_error.hpp"
#include "api_router.hpp"
#include "app.hpp"
#include "crypto.hpp"
#include "ids.hpp"

#include <regex>

namespace devserver {

namespace {

// Builds the policy for one share. Read is granted to whoever receives the answer, while update
// and revoke both follow can_manage_share, so those two are always equal.
Json share_policy(ApiCall& call, const Share& share) {
  const bool manage = call.access().can_manage_share(share);
  return {{"id", share.id}, {"abilities", {{"read", true}, {"update", manage}, {"revoke", manage}}}};
}

// Every single-share answer goes through here, so the presented share and its one-entry policies
// array always describe the same row.
HttpResponse share_answer(ApiCall& call, const Share& share) {
  return api_ok(call.presenter().share(share), Json::array({share_policy(call, share)}));
}

// An absent urlId is returned as nullopt untouched. A present one must match the lowercase pattern
// and must not belong to another share. Passing the share's own id as current_share lets an update
// keep its existing urlId, while create passes nullopt so any share holding it counts as taken.
std::optional<std::string> checked_url_id(ApiCall& call, const std::optional<std::string>& current_share) {
  const auto url_id = call.params.string("urlId");
  if (!url_id) return url_id;
  static const std::regex allowed("^[0-9a-z-]+$");
  if (!std::regex_match(*url_id, allowed)) throw validation_error("urlId: must be lowercase letters, numbers or dashes");
  const auto taken = call.app.store().share_by_url_id(*url_id);
  if (taken && taken->id != current_share) throw validation_error("urlId: is already in use");
  return url_id;
}

// The nearest share of an ancestor that also covers its children.
std::optional<Share> parent_share(Store& store, const Document& d) {
  // The lambda overwrites share for each ancestor it is asked about. An ancestor whose share lacks
  // include_child_documents returns false, so the walk goes on upward past it.
  std::optional<Share> share;
  const auto covering = nearest_ancestor(store, d, [&](const std::string& id) {
    share = store.active_share_for_document(id);
    return share && share->include_child_documents;
  });
  // When no ancestor matched, share may still hold a non-covering share from the last ancestor
  // tried, so it is dropped here rather than returned.
  return covering ? share : std::nullopt;
}

// The three selectors are tried in order id, documentId, collectionId, so id wins when several are
// given. A found share answers with its policy, and finding none answers 204.
HttpResponse shares_info(ApiCall& call) {
  const Params& p = call.params;
  Store& store = call.app.store();
  const auto document_id = p.string("documentId");
  const auto collection_id = p.uuid("collectionId");
  const auto id = p.string("id");
  Json shares = Json::array();
  Json policies = Json::array();
  const Presenter present = call.presenter();
  if (id) {
    // A non-UUID id is looked up as a urlId. A revoked share and another team's share both get the
    // same 404 as a missing one.
    auto share = ids::is_uuid(*id) ? store.share(*id) : store.share_by_url_id(*id);
    if (!share || share->revoked_at || share->team_id != call.user().team_id) throw not_found("Share could not be found");
    return api_ok({{"shares", Json::array({present.share(*share)})}}, Json::array({share_policy(call, *share)}));
  }
  if (document_id) {
    // A document can yield up to two shares: its own active share and the nearest ancestor share
    // that covers children. Either may be absent.
    const Document d = document_allowing(call, *document_id, [](const DocumentAbilities& a) { return a.read; });
    for (const auto& share : {store.active_share_for_document(d.id), parent_share(store, d)}) {
      if (!share) continue;
      shares.push_back(present.share(*share));
      policies.push_back(share_policy(call, *share));
    }
  } else if (collection_id) {
    const Collection c =
        collection_allowing(call, *collection_id, [](const CollectionAbilities& a) { return a.read; });
    if (const auto share = store.active_share_for_collection(c.id)) {
      shares.push_back(present.share(*share));
      policies.push_back(share_policy(call, *share));
    }
  } else {
    throw validation_error("body: one of id, documentId or collectionId is required");
  }
  // No share for the target gives an empty 204 rather than an empty list.
  if (shares.empty()) return HttpResponse::no_content();
  return api_ok({{"shares", std::move(shares)}}, std::move(policies));
}

HttpResponse shares_create(ApiCall& call) {
  const Params& p = call.params;
  Store& store = call.app.store();
  const auto document_id = p.string("documentId");
  const auto collection_id = p.uuid("collectionId");
  // Exactly one target is allowed: both ids or neither fails.
  if (document_id.has_value() == collection_id.has_value()) {
    throw validation_error("body: one of documentId or collectionId is required");
  }
  const bool published = p.boolean("published").value_or(false);
  const bool include_children = p.boolean("includeChildDocuments").value_or(false);
  const auto allow_indexing = p.boolean("allowIndexing");
  const auto show_last_updated = p.boolean("showLastUpdated");
  const auto show_toc = p.boolean("showTOC");
  p.boolean("allowSubscriptions");
  // urlId is validated before the target is authorised, so a malformed or taken urlId fails as a
  // validation error even for a caller who could not share the target.
  const auto url_id = checked_url_id(call, std::nullopt);

  std::optional<Share> existing;
  Share s;
  if (document_id) {
    const Document d = document_allowing(call, *document_id, [](const DocumentAbilities& a) { return a.share; });
    existing = store.active_share_for_document(d.id);
    s.document_id = d.id;
    // A document share also records the document's collection.
    s.collection_id = d.collection_id;
  } else {
    const Collection c =
        collection_allowing(call, *collection_id, [](const CollectionAbilities& a) { return a.share; });
    existing = store.active_share_for_collection(c.id);
    s.collection_id = c.id;
  }
  // The existing share comes back unchanged, ignoring this call's flags and urlId.
  if (existing) return share_answer(call, *existing);  // one share per target: the same one again

  const std::string now = call.now();
  s.id = crypto::uuid_v4();
  s.url_id = url_id;
  s.team_id = call.user().team_id;
  s.published = published;
  // Publishing forces child coverage: published=true with includeChildDocuments=false still stores
  // true.
  s.include_child_documents = include_children || published;
  s.allow_indexing = allow_indexing.value_or(true);
  s.show_last_updated = show_last_updated.value_or(false);
  s.show_toc = show_toc.value_or(false);
  s.created_by = call.user().id;
  s.created_at = now;
  s.updated_at = now;
  store.insert_share(s);
  return share_answer(call, s);
}

// Shared by update and revoke. The id must be a UUID, not a urlId. Missing or revoked gives 404,
// and present but not manageable gives 403.
Share managed_share(ApiCall& call) {
  const std::string id = call.params.required_uuid("id");
  const auto share = call.app.store().share(id);
  if (!share || share->revoked_at) throw not_found("Share could not be found");
  if (!call.access().can_manage_share(*share)) throw authorization_error();
  return *share;
}

HttpResponse shares_update(ApiCall& call) {
  const Params& p = call.params;
  Share s = managed_share(call);
  if (const auto published = p.boolean("published")) s.published = *published;
  if (const auto include = p.boolean("includeChildDocuments")) s.include_child_documents = *include;
  // Applied after both flags, so e.g. {published: true, includeChildDocuments: false} still ends
  // with true, and turning published off leaves coverage as it was.
  if (s.published) s.include_child_documents = true;  // a published link always covers the children
  if (const auto v = p.boolean("allowIndexing")) s.allow_indexing = *v;
  if (const auto v = p.boolean("showLastUpdated")) s.show_last_updated = *v;
  if (const auto v = p.boolean("showTOC")) s.show_toc = *v;
  p.boolean("allowSubscriptions");
  p.string("title");
  p.string("iconUrl");
  // Whatever checked_url_id returns replaces the old urlId, including nullopt.
  if (p.has("urlId")) s.url_id = checked_url_id(call, s.id);
  s.updated_at = call.now();
  call.app.store().update_share(s);
  return share_answer(call, s);
}

HttpResponse shares_revoke(ApiCall& call) {
  Share s = managed_share(call);
  // The row is kept with revoked_at set, and info, update and revoke then treat it as missing.
  // Both timestamps get the same value.
  s.revoked_at = call.now();
  s.updated_at = *s.revoked_at;
  call.app.store().update_share(s);
  return api_success();
}

}  // namespace

// Each route keeps ApiRoute's defaults: POST only, authentication required.
void add_share_routes(RouteTable& routes) {
  routes["shares.info"] = {shares_info};
  routes["shares.create"] = {shares_create};
  routes["shares.update"] = {shares_update};
  routes["shares.revoke"] = {shares_revoke};
}

}  // namespace devserver
