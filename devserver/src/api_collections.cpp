// collections.list, .info, .create, .documents, .delete.
#include "api_error.hpp"
#include "api_router.hpp"
#include "app.hpp"
#include "text_case.hpp"
#include "crypto.hpp"
#include "ids.hpp"

#include <algorithm>

namespace devserver {

namespace {

// Collects every collection of the caller's team that they may read, plus, for an admin who sets
// includeListOnly, the ones they cannot read. It then keeps only names containing the query,
// ignoring case, and pages the result. The total given to page.json is the count before slicing,
// so clients see how many matched overall.
HttpResponse collections_list(ApiCall& call) {
  const Params& p = call.params;
  const Pagination page = call.pagination();
  const auto query = p.string("query");
  const bool include_list_only = p.boolean("includeListOnly").value_or(false);
  p.array("statusFilter");
  Access& access = call.access();
  std::vector<std::pair<Collection, CollectionAbilities>> visible;
  for (Collection& c : call.app.store().team_collections(call.user().team_id)) {
    const CollectionAbilities abilities = access.collection(c);
    // Example: an admin sending includeListOnly=true sees a collection whose abilities.read is
    // false. Its policy still carries those real abilities, so the listing does not grant read.
    const bool listed = abilities.read || (include_list_only && call.user().is_admin());
    if (!listed) continue;
    if (query && !contains_ignoring_case(c.name, *query)) continue;
    visible.emplace_back(std::move(c), abilities);
  }
  const Presenter present = call.presenter();
  Json data = Json::array();
  Json policies = Json::array();
  // data and policies are filled in step, so the i-th policy always describes the i-th collection
  // on the page.
  for (const auto& [c, abilities] : page.slice(visible)) {
    data.push_back(present.collection(c));
    policies.push_back(collection_policy(c, abilities));
  }
  return api_ok(std::move(data), std::move(policies),
                page.json(call.method, static_cast<std::int64_t>(visible.size())));
}

// A missing collection gives not found. One that exists but is unreadable gives an authorization
// error instead.
HttpResponse collections_info(ApiCall& call) {
  const auto found = find_collection(call.app.store(), call.params.required_id("id"));
  if (!found) throw not_found("Collection could not be found");
  const CollectionAbilities abilities = call.access().collection(*found);
  if (!abilities.read) throw authorization_error();
  return api_ok(call.presenter().collection(*found), Json::array({collection_policy(*found, abilities)}));
}

// Every parameter is validated before the create right is checked. A malformed request therefore
// gets a validation error even from a caller who may not create collections. After the checks, the
// collection is stored, its creator is made an admin member, and the create event is sent.
HttpResponse collections_create(ApiCall& call) {
  const Params& p = call.params;
  const std::string name = p.required_string("name");
  // The empty check runs first. A 101-character name passes it and fails at max_length.
  if (name.empty()) throw validation_error("name: String must contain at least 1 character(s)");
  p.max_length("name", 100, "Collection name must be 100 characters or less (name)");
  const auto description = p.string("description");
  const auto permission = p.one_of("permission", {"read", "read_write", "admin"});
  const auto icon = p.string("icon");
  const auto color = p.hex_color("color");
  // Sharing is on unless the caller turns it off.
  const bool sharing = p.boolean("sharing").value_or(true);
  const auto index = p.string("index");
  // This default applies when sort is absent or explicitly null.
  Json sort = {{"field", "index"}, {"direction", "asc"}};
  if (p.has("sort") && !p.is_null("sort")) {
    const Json& given = p.body()["sort"];
    // field must be "index" or "title" and direction must be "asc" or "desc". For example,
    // {"field":"title"} with no direction fails. Only field and direction are copied into the
    // collection below.
    const bool valid = given.is_object() && given.value("field", "") != "" &&
                       (given["field"] == "index" || given["field"] == "title") &&
                       (given["direction"] == "asc" || given["direction"] == "desc");
    if (!valid) throw validation_error("sort: Invalid input");
    sort = given;
  }
  if (!call.access().can_create_collection()) throw authorization_error();

  Store& store = call.app.store();
  const User& me = call.user();
  const std::string now = call.now();
  Collection c;
  c.id = crypto::uuid_v4();
  c.url_id = ids::new_url_id();
  c.team_id = me.team_id;
  c.name = name;
  c.description = description;
  c.permission = permission;
  c.icon = icon;
  c.color = color;
  c.sharing = sharing;
  // Without an explicit index, the new collection is ordered after the team's current last
  // collection.
  c.index = index ? *index : ids::index_after(store.last_collection_index(me.team_id));
  c.sort_field = sort["field"].get<std::string>();
  c.sort_direction = sort["direction"].get<std::string>();
  c.created_by = me.id;
  c.created_at = now;
  c.updated_at = now;
  store.insert_collection(c);
  // The creator manages what they create.
  store.upsert_membership(Membership{crypto::uuid_v4(), me.id, c.id, std::nullopt, "admin", me.id, std::nullopt,
                                     std::nullopt, now, now});
  emit_collection_event(call, "collections.create", c);
  // Abilities are computed only after the admin membership exists, so the returned policy can
  // reflect the creator's new role.
  const CollectionAbilities abilities = call.access().collection(c);
  return api_ok(call.presenter().collection(c), Json::array({collection_policy(c, abilities)}));
}

// Builds a navigation node and recurses into children that are published and not deleted. A draft
// or trashed child hides its whole subtree, because recursion only descends through included
// children.
Json navigation_node(Store& store, const Document& d) {
  Json node = {{"id", d.id}, {"title", d.title}, {"url", document_path(d)}};
  if (d.icon) node["icon"] = *d.icon;
  if (d.color) node["color"] = *d.color;
  Json children = Json::array();
  for (const Document& child : store.children(d.id)) {
    if (child.published_at && !child.deleted_at) children.push_back(navigation_node(store, child));
  }
  node["children"] = std::move(children);
  return node;
}

// The lambda names the ability collection_allowing requires, here read. Only published, undeleted
// documents without a parent start trees; deeper levels come from navigation_node.
HttpResponse collections_documents(ApiCall& call) {
  const Collection c =
      collection_allowing(call, call.params.required_id("id"), [](const CollectionAbilities& a) { return a.read; });
  Store& store = call.app.store();
  Json tree = Json::array();
  for (const Document& d : store.collection_documents(c.id)) {
    if (!d.parent_document_id && d.published_at && !d.deleted_at) tree.push_back(navigation_node(store, d));
  }
  return api_ok(std::move(tree));
}

// Needs the remove ability and refuses when the team has one collection or fewer. This is a soft
// delete: documents and the collection get a deleted_at stamp rather than being removed.
HttpResponse collections_delete(ApiCall& call) {
  const Collection c =
      collection_allowing(call, call.params.required_id("id"), [](const CollectionAbilities& a) { return a.remove; });
  Store& store = call.app.store();
  if (store.team_collections(c.team_id).size() <= 1) throw validation_error("Cannot delete last collection");
  const std::string now = call.now();
  for (Document d : store.collection_documents(c.id)) {
    // Documents already in the trash keep their original deletion time.
    if (d.deleted_at) continue;
    d.deleted_at = now;
    store.update_document(d);
  }
  store.mark_collection_deleted(c.id, now);
  // The collection is read again from the store, so the event carries the state just written
  // rather than the copy loaded before deletion.
  emit_collection_event(call, "collections.delete", *store.collection(c.id));
  return api_success();
}

}  // namespace

// The collection routes register only a handler, so method and auth settings take the RouteTable
// defaults.
void add_collection_routes(RouteTable& routes) {
  routes["collections.list"] = {collections_list};
  routes["collections.info"] = {collections_info};
  routes["collections.create"] = {collections_create};
  routes["collections.documents"] = {collections_documents};
  routes["collections.delete"] = {collections_delete};
}

}  // namespace devserver
