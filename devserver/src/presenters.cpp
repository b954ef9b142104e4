/*
 * Turns store records into the JSON objects the API returns, and builds the policy objects, paths
 * and task counts that go with them. A Presenter holds the store, the base URL and an optional
 * viewer with the viewer's team. The viewer decides, through may_see_email, whether user objects
 * carry an e-mail address. Documents and shares look up their creating and updating users through
 * user_by_id, and documents look up their collection's deletion state through collection_deleted.
 * Both lookups are cached in mutable maps for the presenter's lifetime, so repeated ids cost one
 * store read each.
 */
#include "presenters.hpp"

#include "ids.hpp"

#include <array>
#include <functional>

namespace devserver {

namespace {

// An empty optional becomes an explicit JSON null, so the key is always present in the output
// rather than left out.
Json json_or_null(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// A stable avatar colour per user, as Outline derives one from the id.
std::string color_for(const std::string& id) {
  static constexpr std::array<const char*, 8> kPalette = {"#4E5C6E", "#0366D6", "#9E5CF7", "#FF825C",
                                                          "#FF5C80", "#FFBE0B", "#42DED1", "#00D084"};
  // Hashing the id and taking it modulo the palette size (8) picks one entry, so the same id gets
  // the same colour within one process.
  return kPalette[std::hash<std::string>{}(id) % kPalette.size()];
}

}  // namespace

// The urlId follows the slugged title after a hyphen, so the path changes when the title is
// renamed even though urlId does not.
std::string document_path(const Document& d) { return "/doc/" + ids::slugify(d.title) + "-" + d.url_id; }

std::string collection_path(const Collection& c) { return "/collection/" + ids::slugify(c.name) + "-" + c.url_id; }

// Counts Markdown task-list lines: after leading spaces or tabs, a line needs at least five
// characters, a '-', '*' or '+' bullet, a space, then "[ ]", "[x]" or "[X]". For example, "- [x]
// Olive oil" gives total 1 and completed 1, and "- [ ] Bread" gives total 1 and completed 0.
// Numbered lists and boxes without a bullet are not counted.
TaskCount count_tasks(const std::string& markdown) {
  TaskCount count;
  std::size_t start = 0;
  while (start < markdown.size()) {
    std::size_t end = markdown.find('\n', start);
    // The last line has no newline, so it runs to the end of the string.
    if (end == std::string::npos) end = markdown.size();
    std::string_view line(markdown.data() + start, end - start);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    const bool bullet = line.size() >= 5 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ';
    if (bullet && line[2] == '[' && line[4] == ']' && (line[3] == ' ' || line[3] == 'x' || line[3] == 'X')) {
      ++count.total;
      if (line[3] != ' ') ++count.completed;
    }
    // After the last line this jumps past size() and ends the loop, so a trailing newline adds no
    // empty line.
    start = end + 1;
  }
  return count;
}

// With no viewer every address is shown. A viewer from another team sees none. Users see their own
// address, and admins see every address in their team. Anyone else sees addresses only when the
// viewer's team is known, has member_emails_visible set, and the viewer is not a guest.
bool Presenter::may_see_email(const User& u) const {
  if (!viewer_) return true;
  if (viewer_->team_id != u.team_id) return false;
  if (viewer_->id == u.id || viewer_->is_admin()) return true;
  return viewer_team_ && viewer_team_->member_emails_visible && !viewer_->is_guest();
}

Json Presenter::user(const User& u, bool details) const {
  Json out = {{"id", u.id},
              {"name", u.name},
              {"avatarUrl", nullptr},
              {"color", color_for(u.id)},
              {"role", u.role},
              {"isSuspended", u.suspended},
              {"createdAt", u.created_at},
              {"updatedAt", u.updated_at},
              {"deletedAt", nullptr},
              {"lastActiveAt", json_or_null(u.last_active_at)},
              {"timezone", nullptr}};
  // details=true includes the e-mail whatever the viewer is, because it skips may_see_email.
  if (details || may_see_email(u)) out["email"] = u.email;
  if (details) {
    out["language"] = "en_US";
    out["preferences"] = Json::object();
    out["notificationSettings"] = Json::object();
  }
  return out;
}

// Unknown ids are cached as null too, so each id reaches the store at most once per presenter.
Json Presenter::user_by_id(const std::string& id) const {
  if (const auto cached = users_by_id_.find(id); cached != users_by_id_.end()) return cached->second;
  const auto found = store_.user(id);
  Json out = nullptr;
  if (found) {
    out = user(*found);
    // The address is always removed here, even when may_see_email would allow it, and the cached
    // copy is stored without it.
    out.erase("email");
  }
  users_by_id_.emplace(id, out);
  return out;
}

bool Presenter::collection_deleted(const std::string& id) const {
  if (const auto cached = collection_deleted_.find(id); cached != collection_deleted_.end()) return cached->second;
  const auto found = store_.collection(id);
  // A collection missing from the store counts as deleted, the same as one with deleted_at set.
  const bool deleted = !found || found->deleted_at.has_value();
  collection_deleted_.emplace(id, deleted);
  return deleted;
}

Json Presenter::team(const Team& t) const {
  // Apart from id, name, sharing, memberCollectionCreate and url, every field is a fixed value.
  return {{"id", t.id},
          {"name", t.name},
          {"description", nullptr},
          {"avatarUrl", nullptr},
          {"sharing", t.sharing},
          {"memberCollectionCreate", t.member_collection_create},
          {"memberTeamCreate", true},
          {"defaultCollectionId", nullptr},
          {"documentEmbeds", true},
          {"guestSignin", false},
          {"passkeysEnabled", false},
          {"subdomain", nullptr},
          {"domain", nullptr},
          {"url", base_url_},
          {"defaultUserRole", "member"},
          {"inviteRequired", false},
          {"allowedDomains", Json::array()},
          {"preferences", Json::object()}};
}

Json Presenter::collection(const Collection& c) const {
  return {{"id", c.id},
          {"url", collection_path(c)},
          {"urlId", c.url_id},
          {"name", c.name},
          {"description", json_or_null(c.description)},
          {"sort", {{"field", c.sort_field}, {"direction", c.sort_direction}}},
          {"icon", json_or_null(c.icon)},
          {"color", json_or_null(c.color)},
          {"createdAt", c.created_at},
          {"updatedAt", c.updated_at},
          {"index", c.index},
          {"sharing", c.sharing},
          {"commenting", nullptr},
          {"templateManagement", "admin"},
          {"permission", json_or_null(c.permission)},
          {"deletedAt", json_or_null(c.deleted_at)},
          {"archivedAt", nullptr},
          {"archivedBy", nullptr}};
}

Json Presenter::document(const Document& d) const {
  // The task counts are recomputed from the document text on every call.
  const TaskCount tasks = count_tasks(d.text);
  // isCollectionDeleted is false for a document with no collection, and only then is the store
  // skipped. createdBy and updatedBy are user objects without e-mail, or null for unknown users.
  return {{"id", d.id},
          {"url", document_path(d)},
          {"urlId", d.url_id},
          {"title", d.title},
          {"text", d.text},
          {"icon", json_or_null(d.icon)},
          {"color", json_or_null(d.color)},
          {"tasks", {{"completed", tasks.completed}, {"total", tasks.total}}},
          {"language", nullptr},
          {"createdAt", d.created_at},
          {"createdBy", user_by_id(d.created_by)},
          {"updatedAt", d.updated_at},
          {"updatedBy", user_by_id(d.updated_by)},
          {"publishedAt", json_or_null(d.published_at)},
          {"archivedAt", nullptr},
          {"deletedAt", json_or_null(d.deleted_at)},
          {"collaboratorIds", d.collaborator_ids},
          {"revision", d.revision},
          {"fullWidth", d.full_width},
          {"preferences", nullptr},
          {"collectionId", json_or_null(d.collection_id)},
          {"parentDocumentId", json_or_null(d.parent_document_id)},
          {"lastViewedAt", nullptr},
          {"isCollectionDeleted", d.collection_id && collection_deleted(*d.collection_id)},
          {"templateId", nullptr},
          {"insightsEnabled", true},
          {"popularityScore", 0}};
}

Json Presenter::membership(const Membership& m) const {
  // Collection memberships carry collectionId only. Document memberships carry documentId,
  // sourceId and index instead, with absent values as null.
  if (m.collection_id) {
    return {{"id", m.id},
            {"userId", m.user_id},
            {"collectionId", *m.collection_id},
            {"permission", m.permission},
            {"createdById", m.created_by}};
  }
  return {{"id", m.id},
          {"userId", m.user_id},
          {"documentId", json_or_null(m.document_id)},
          {"permission", m.permission},
          {"createdById", m.created_by},
          {"sourceId", json_or_null(m.source_id)},
          {"index", json_or_null(m.index)}};
}

Json Presenter::share(const Share& s) const {
  std::optional<Document> doc;
  if (s.document_id) doc = store_.document(*s.document_id);
  std::optional<Collection> coll;
  // When the document is found, its own collection wins over the share's collectionId, even when
  // the document has none. The share's collectionId is used only when there is no document.
  const std::optional<std::string> collection_id = doc ? doc->collection_id : s.collection_id;
  if (collection_id) coll = store_.collection(*collection_id);
  // The title and path come from the document, else from the collection, else they are empty
  // strings.
  const std::string title = doc ? doc->title : coll ? coll->name : std::string();
  const std::string path = doc ? document_path(*doc) : coll ? collection_path(*coll) : std::string();
  Json out = {{"id", s.id},
              {"sourceTitle", title},
              {"sourcePath", path},
              {"collectionId", json_or_null(collection_id)},
              {"documentId", json_or_null(s.document_id)},
              {"documentTitle", doc ? Json(doc->title) : Json(nullptr)},
              {"documentUrl", doc ? Json(document_path(*doc)) : Json(nullptr)},
              {"published", s.published},
              {"url", base_url_ + "/s/" + (s.url_id ? *s.url_id : s.id)},
              {"urlId", json_or_null(s.url_id)},
              {"createdBy", user_by_id(s.created_by)},
              {"includeChildDocuments", s.include_child_documents},
              {"allowIndexing", s.allow_indexing},
              {"allowSubscriptions", true},
              {"showLastUpdated", s.show_last_updated},
              {"showTOC", s.show_toc},
              {"title", nullptr},
              {"iconUrl", nullptr},
              {"views", s.views},
              {"domain", nullptr},
              {"createdAt", s.created_at},
              {"updatedAt", s.updated_at}};
  // Only admin viewers get the lastAccessedAt key, and its value is always null.
  if (viewer_ && viewer_->is_admin()) out["lastAccessedAt"] = nullptr;
  return out;
}

Json Presenter::attachment(const Attachment& a) const {
  // The url points at the redirect endpoint for this id rather than at stored bytes.
  return {{"id", a.id},
          {"documentId", json_or_null(a.document_id)},
          {"contentType", a.content_type},
          {"name", a.name},
          {"size", a.size},
          {"userId", a.user_id},
          {"url", "/api/attachments.redirect?id=" + a.id}};
}

// readDocument repeats read, and manageUsers repeats update, so a collection's ability to manage
// users follows its update ability.
Json collection_policy(const Collection& c, const CollectionAbilities& a) {
  return {{"id", c.id},
          {"abilities",
           {{"read", a.read},
            {"readDocument", a.read},
            {"createDocument", a.create_document},
            {"update", a.update},
            {"delete", a.remove},
            {"share", a.share},
            {"manageUsers", a.update}}}};
}

// Each ability maps one to one onto a field of DocumentAbilities.
Json document_policy(const Document& d, const DocumentAbilities& a) {
  return {{"id", d.id},
          {"abilities",
           {{"read", a.read},
            {"update", a.update},
            {"delete", a.remove},
            {"share", a.share},
            {"manageUsers", a.manage_users},
            {"createChildDocument", a.create_child},
            {"restore", a.restore}}}};
}

}  // namespace devserver
