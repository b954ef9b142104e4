// Who has access: collections.memberships/.add_user/.remove_user,
// documents.memberships/.add_user/.remove_user and userMemberships.list.
#include "api_error.hpp"
#include "api_router.hpp"
#include "app.hpp"
#include "text_case.hpp"
#include "crypto.hpp"
#include "ids.hpp"

#include <algorithm>

namespace devserver {

namespace {

// The user named by `userId`: 404 when unknown, 403 when in another team.
User member_to_be(ApiCall& call) {
  // An unknown id gives 404, but a known user from another team gives 403.
  const std::string user_id = call.params.required_uuid("userId");
  const auto user = call.app.store().user(user_id);
  if (!user) throw not_found("User could not be found");
  if (user->team_id != call.user().team_id) throw authorization_error();
  return *user;
}

// The permission to give: as asked, else read_write (read for viewers).
std::string permission_for(const ApiCall& call, const User& member, const std::optional<std::string>& current) {
  // An explicit permission always wins. Otherwise the current permission is kept, so re-adding a
  // collection member without a permission leaves it unchanged. A brand-new viewer with no
  // permission gets "read", and any other role gets "read_write".
  if (const auto asked = call.params.one_of("permission", {"read", "read_write", "admin"})) return *asked;
  if (current) return *current;
  return member.is_viewer() ? "read" : "read_write";
}

// {memberships, users} for a list of memberships, filtered by user name and permission.
HttpResponse membership_page(ApiCall& call, std::vector<Membership> memberships) {
  // Pagination is read first, so a bad limit fails before any filtering. The filters run before
  // slicing, so the total counts filtered rows: with 30 memberships, 5 matching the query and
  // limit 2, the page holds 2 rows and the total is 5.
  const Pagination page = call.pagination();
  const auto query = call.params.string("query");
  const auto permission = call.params.one_of("permission", {"read", "read_write", "admin"});
  Store& store = call.app.store();
  std::vector<std::pair<Membership, User>> rows;
  for (Membership& m : memberships) {
    auto user = store.user(m.user_id);
    // A membership whose user no longer exists is dropped and not counted in the total.
    if (!user) continue;
    if (permission && m.permission != *permission) continue;
    if (query && !contains_ignoring_case(user->name, *query)) continue;
    rows.emplace_back(std::move(m), std::move(*user));
  }
  const Presenter present = call.presenter();
  Json list = Json::array();
  Json users = Json::array();
  // The two arrays are parallel: users[i] is the user of memberships[i], so a user appears once
  // per membership shown.
  for (const auto& [m, u] : page.slice(rows)) {
    list.push_back(present.membership(m));
    users.push_back(present.user(u));
  }
  // A null policies argument makes api_ok leave the "policies" key out.
  return api_ok({{"memberships", std::move(list)}, {"users", std::move(users)}}, nullptr,
                page.json(call.method, static_cast<std::int64_t>(rows.size())));
}

// The response shared by both add_user endpoints, with one-element "users" and "memberships"
// arrays.
HttpResponse added(ApiCall& call, const User& member, const Membership& m) {
  const Presenter present = call.presenter();
  return api_ok({{"users", Json::array({present.user(member)})},
                 {"memberships", Json::array({present.membership(m)})}});
}

// ---- collections --------------------------------------------------------------------------

HttpResponse collections_memberships(ApiCall& call) {
  // Listing a collection's members needs only read access. An unknown collection also gives 403
  // here, not 404.
  const Collection c =
      collection_allowing(call, call.params.required_id("id"), [](const CollectionAbilities& a) { return a.read; });
  return membership_page(call, call.app.store().collection_memberships(c.id));
}

HttpResponse collections_add_user(ApiCall& call) {
  const Collection c =
      collection_allowing(call, call.params.required_id("id"), [](const CollectionAbilities& a) { return a.update; });
  const User member = member_to_be(call);
  Store& store = call.app.store();
  const std::string now = call.now();
  // A re-added member keeps the same membership record and its id. A new record starts with an
  // empty permission, which the next line fills in.
  auto existing = store.collection_membership(c.id, member.id);
  Membership m = existing ? *existing
                          : Membership{crypto::uuid_v4(), member.id, c.id, std::nullopt, "", call.user().id,
                                       std::nullopt, std::nullopt, now, now};
  // The existing permission is passed as the fallback, so it survives a re-add that gives no
  // permission.
  m.permission = permission_for(call, member, existing ? std::optional(existing->permission) : std::nullopt);
  m.updated_at = now;
  store.upsert_membership(m);
  // The event is queued after the upsert; the router sends it only after the handler's transaction
  // returns.
  emit_membership_event(call, "collections.add_user", m, member);
  return added(call, member, m);
}

HttpResponse collections_remove_user(ApiCall& call) {
  const Collection c =
      collection_allowing(call, call.params.required_id("id"), [](const CollectionAbilities& a) { return a.update; });
  const User member = member_to_be(call);
  Store& store = call.app.store();
  const auto m = store.collection_membership(c.id, member.id);
  // Removing a non-member is a 400 here, whereas documents.remove_user answers 404 for the same
  // case.
  if (!m) throw validation_error("User is not a collection member");
  store.delete_membership(m->id);
  emit_membership_event(call, "collections.remove_user", *m, member);
  return api_success();
}

// ---- documents ----------------------------------------------------------------------------

HttpResponse documents_memberships(ApiCall& call) {
  // Listing a document's members takes update access, not just read.
  const Document d =
      document_allowing(call, call.params.required_id("id"), [](const DocumentAbilities& a) { return a.update; });
  return membership_page(call, call.app.store().document_memberships(d.id));
}

HttpResponse documents_add_user(ApiCall& call) {
  Store& store = call.app.store();
  // The lookup is done directly so that a missing or deleted document gives 404 instead of
  // document_allowing's 403. find_document does not filter deleted documents, so this check is
  // needed.
  const auto d = find_document(store, call.params.required_id("id"));
  if (!d || d->deleted_at) throw not_found("Document could not be found");
  if (!call.access().document(*d).manage_users) throw authorization_error();
  const User member = member_to_be(call);
  // Self-invites are rejected before anything is written.
  if (member.id == call.user().id) throw validation_error("You cannot invite yourself");
  const std::string now = call.now();
  auto existing = store.document_membership(d->id, member.id);
  Membership m;
  // An existing membership changes permission only when a non-null permission is sent. Without one
  // it keeps its permission, but its timestamp is still bumped and the children are re-synced
  // below.
  if (existing) {
    m = *existing;
    if (call.params.has("permission") && !call.params.is_null("permission")) {
      m.permission = permission_for(call, member, std::nullopt);
      // This turns an inherited membership into a direct one, so its parent's removal no longer
      // cascades to it.
      m.source_id.reset();  // given directly now, no longer inherited
    }
  } else {
    // A new direct membership gets an index placed after the member's last one.
    m = Membership{crypto::uuid_v4(), member.id, std::nullopt, d->id, permission_for(call, member, std::nullopt),
                   call.user().id, std::nullopt, ids::index_after(store.last_membership_index(member.id)), now, now};
  }
  m.updated_at = now;
  store.upsert_membership(m);
  // Child documents inherit the membership, unless given one of their own.
  for (const Document& child : descendants(store, d->id)) {
    const auto theirs = store.document_membership(child.id, member.id);
    if (theirs && !theirs->source_id) continue;
    // An existing inherited membership is repointed to this source and permission; otherwise a new
    // one is created.
    Membership inherited = theirs ? *theirs
                                  : Membership{crypto::uuid_v4(), member.id, std::nullopt, child.id, "",
                                               call.user().id, std::nullopt, std::nullopt, now, now};
    inherited.permission = m.permission;
    inherited.source_id = m.id;
    inherited.updated_at = now;
    store.upsert_membership(inherited);
  }
  // Only the direct membership produces an event; the inherited ones are written silently.
  emit_membership_event(call, "documents.add_user", m, member);
  return added(call, member, m);
}

HttpResponse documents_remove_user(ApiCall& call) {
  Store& store = call.app.store();
  const auto d = find_document(store, call.params.required_id("id"));
  if (!d || d->deleted_at) throw not_found("Document could not be found");
  const User member = member_to_be(call);
  // Anyone may leave; removing others takes the right to manage members.
  if (member.id != call.user().id && !call.access().document(*d).manage_users) throw authorization_error();
  // A user leaving a document they have no membership on gets 404.
  const auto m = store.document_membership(d->id, member.id);
  if (!m) throw not_found("Membership could not be found");
  // An inherited membership goes away only when its source on the parent is removed.
  if (m->source_id) throw validation_error("Cannot remove a membership inherited from a parent document");
  // The inherited copies, whose source_id is this membership, go first, then the membership
  // itself.
  store.delete_memberships_from_source(m->id);
  store.delete_membership(m->id);
  emit_membership_event(call, "documents.remove_user", *m, member);
  return api_success();
}

// ---- userMemberships.list -----------------------------------------------------------------

HttpResponse user_memberships_list(ApiCall& call) {
  // Lists the caller's own direct document memberships, each with its document and that document's
  // policy.
  const Pagination page = call.pagination();
  Store& store = call.app.store();
  Access& access = call.access();
  std::vector<std::pair<Membership, Document>> rows;
  for (Membership& m : store.direct_document_memberships_of(call.user().id)) {
    // This assumes every row from direct_document_memberships_of carries a document id;
    // memberships whose document is missing or deleted are skipped.
    auto d = store.document(*m.document_id);
    if (!d || d->deleted_at) continue;
    rows.emplace_back(std::move(m), std::move(*d));
  }
  const Presenter present = call.presenter();
  Json memberships = Json::array();
  Json documents = Json::array();
  Json policies = Json::array();
  for (const auto& [m, d] : page.slice(rows)) {
    memberships.push_back(present.membership(m));
    documents.push_back(present.document(d));
    // Policies line up with documents by index and use the caller's Access.
    policies.push_back(document_policy(d, access.document(d)));
  }
  // No total is passed, so this pagination block has no "total" key.
  return api_ok({{"memberships", std::move(memberships)}, {"documents", std::move(documents)}}, std::move(policies),
                page.json(call.method, std::nullopt));
}

}  // namespace

void add_membership_routes(RouteTable& routes) {
  routes["collections.memberships"] = {collections_memberships};
  routes["collections.add_user"] = {collections_add_user};
  routes["collections.remove_user"] = {collections_remove_user};
  routes["documents.memberships"] = {documents_memberships};
  routes["documents.add_user"] = {documents_add_user};
  routes["documents.remove_user"] = {documents_remove_user};
  routes["userMemberships.list"] = {user_memberships_list};
}

}  // namespace devserver
