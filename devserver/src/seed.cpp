/*
 * Loads seed JSON, either the built-in demo or a file, checks it field by field, and inserts
 * teams, users, collections, documents and memberships. Each team gets a fresh Seeder that
 * remembers the team id, so users, creators and members resolve only within that team. Users are
 * read before collections, because createdBy must name an existing user of the team. A record
 * whose id is already in the store is not inserted again, but its nested members and children are
 * still processed. Every problem throws std::runtime_error naming its place, such as
 * "teams[0].collections[0].name".
 */
#include "seed.hpp"

#include "crypto.hpp"
#include "ids.hpp"
#include "markdown_rewrite.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace devserver {

namespace {

// The demo has two teams. The first has two users and one collection of two documents; the second
// has one user and no collections. Ids and urlIds are given, so applying the demo twice inserts
// nothing new.
constexpr const char* kDemoSeed = R"json({
  "teams": [
    {
      "id": "5eed0000-0000-4000-8000-000000000001",
      "name": "Lakeside",
      "users": [
        {"id": "5eed0000-0000-4000-8000-000000000101", "name": "Ada Rossi", "email": "ada@example.com", "role": "admin"},
        {"id": "5eed0000-0000-4000-8000-000000000102", "name": "Bruno Verdi", "email": "bruno@example.com", "role": "member"}
      ],
      "collections": [
        {
          "id": "5eed0000-0000-4000-8000-000000001001",
          "urlId": "welcome001",
          "name": "Welcome",
          "description": "Shared with the whole team.",
          "permission": "read_write",
          "createdBy": "ada@example.com",
          "documents": [
            {
              "id": "5eed0000-0000-4000-8000-000000002001",
              "urlId": "gettingst1",
              "title": "Getting started",
              "createdBy": "ada@example.com",
              "text": "Everyone in Lakeside can read and edit this collection.\n\n## Ideas\n\n* Try a note with a list\n* Share a note with Bruno"
            },
            {
              "id": "5eed0000-0000-4000-8000-000000002002",
              "urlId": "groceries1",
              "title": "Groceries",
              "createdBy": "bruno@example.com",
              "text": "- [ ] Bread\n- [x] Olive oil\n- [ ] Tomatoes"
            }
          ]
        }
      ]
    },
    {
      "id": "5eed0000-0000-4000-8000-000000000002",
      "name": "Hillside",
      "users": [
        {"id": "5eed0000-0000-4000-8000-000000000201", "name": "Carla Neri", "email": "carla@example.org", "role": "admin"}
      ]
    }
  ]
})json";

// Marked [[noreturn]] so callers can use a lookup result right after the check without another
// return path.
[[noreturn]] void invalid(const std::string& where, const std::string& problem) {
  throw std::runtime_error("seed: " + where + " " + problem);
}

// A missing or null key gives the fallback, or an error when required. An empty string passes even
// when required, and a non-string value is an error.
std::string text_field(const Json& object, const std::string& key, const std::string& where, bool required,
                       const std::string& fallback = "") {
  if (!object.contains(key) || object[key].is_null()) {
    if (required) invalid(where + "." + key, "is required");
    return fallback;
  }
  if (!object[key].is_string()) invalid(where + "." + key, "must be a string");
  return object[key].get<std::string>();
}

// Unlike text_field, an explicit null is rejected here rather than treated as missing.
bool flag_field(const Json& object, const std::string& key, const std::string& where, bool fallback) {
  if (!object.contains(key)) return fallback;
  if (!object[key].is_boolean()) invalid(where + "." + key, "must be true or false");
  return object[key].get<bool>();
}

const Json& list_field(const Json& object, const std::string& key, const std::string& where) {
  // A static empty array is returned by reference, so a missing list loops zero times without a
  // dangling reference.
  static const Json empty = Json::array();
  if (!object.contains(key)) return empty;
  if (!object[key].is_array()) invalid(where + "." + key, "must be a list");
  return object[key];
}

std::string id_field(const Json& object, const std::string& where) {
  const std::string id = text_field(object, "id", where, false);
  // A missing or empty id gets a fresh random UUID, so such a record is new on every run.
  if (id.empty()) return crypto::uuid_v4();
  if (!ids::is_uuid(id)) invalid(where + ".id", "must be a UUID");
  return id;
}

std::string url_id_field(const Json& object, const std::string& where) {
  const std::string url_id = text_field(object, "urlId", where, false);
  if (url_id.empty()) return ids::new_url_id();
  // A given urlId must be exactly 10 characters and unchanged by ids::url_id_of.
  if (ids::url_id_of(url_id) != url_id || url_id.size() != 10) invalid(where + ".urlId", "must be 10 letters or digits");
  return url_id;
}

// The fallback is used when the key is missing or null and is then checked like a given value.
// Unlike collection permissions, "admin" is allowed.
std::string permission_field(const Json& object, const std::string& where, const std::string& fallback) {
  const std::string permission = text_field(object, "permission", where, false, fallback);
  if (permission != "read" && permission != "read_write" && permission != "admin") {
    invalid(where + ".permission", "must be read, read_write or admin");
  }
  return permission;
}

class Seeder {
 public:
  // now is stamped on every created and updated time, and verbatim skips the Markdown rewrite for
  // document text.
  Seeder(Store& store, std::string now, bool verbatim) : store_(store), now_(std::move(now)), verbatim_(verbatim) {}

  void team(const Json& t, const std::string& where) {
    if (!t.is_object()) invalid(where, "must be an object");
    Team team;
    team.id = id_field(t, where);
    team.name = text_field(t, "name", where, true);
    team.sharing = flag_field(t, "sharing", where, true);
    team.member_collection_create = flag_field(t, "memberCollectionCreate", where, true);
    team.member_emails_visible = flag_field(t, "memberEmailsVisible", where, true);
    team.created_at = now_;
    team.updated_at = now_;
    // An existing team is left unchanged, but team_id_ is still set, so its users and collections
    // are seeded into it.
    if (!store_.team(team.id)) store_.insert_team(team);
    team_id_ = team.id;
    const Json& users = list_field(t, "users", where);
    for (std::size_t i = 0; i < users.size(); ++i) user(users[i], where + ".users[" + std::to_string(i) + "]");
    const Json& collections = list_field(t, "collections", where);
    for (std::size_t i = 0; i < collections.size(); ++i) {
      collection(collections[i], where + ".collections[" + std::to_string(i) + "]");
    }
  }

 private:
  void user(const Json& u, const std::string& where) {
    if (!u.is_object()) invalid(where, "must be an object");
    User user;
    user.id = id_field(u, where);
    user.team_id = team_id_;
    user.name = text_field(u, "name", where, true);
    user.email = text_field(u, "email", where, true);
    if (user.email.find('@') == std::string::npos) invalid(where + ".email", "must be an e-mail address");
    user.role = text_field(u, "role", where, false, "member");
    if (user.role != "admin" && user.role != "member" && user.role != "viewer" && user.role != "guest") {
      invalid(where + ".role", "must be admin, member, viewer or guest");
    }
    user.created_at = now_;
    user.updated_at = now_;
    // A user whose id exists is skipped even if its fields differ. The e-mail is checked for
    // uniqueness only for new users.
    if (store_.user(user.id)) return;
    if (store_.user_by_email(user.email)) invalid(where + ".email", "belongs to another user already");
    store_.insert_user(user);
  }

  // A user of this team, by e-mail or id.
  std::string member_id(const Json& object, const std::string& key, const std::string& where) {
    const std::string who = text_field(object, key, where, true);
    const auto user = store_.user_by_id_or_email(who);
    // The lookup accepts an id or an e-mail, and a user of another team is rejected as if unknown.
    if (!user || user->team_id != team_id_) invalid(where + "." + key, "names no user of this team: " + who);
    return user->id;
  }

  void members(const Json& owner, const std::string& where, const std::optional<std::string>& collection_id,
               const std::optional<std::string>& document_id) {
    // Exactly one of collection_id and document_id is set by the callers. A user who already has a
    // membership there is skipped. A new membership is created by the member themselves, with
    // read_write by default. Document memberships get the index after the user's last one.
    const Json& list = list_field(owner, "members", where);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = where + ".members[" + std::to_string(i) + "]";
      if (!list[i].is_object()) invalid(at, "must be an object");
      const std::string user_id = member_id(list[i], "user", at);
      const bool exists = collection_id ? store_.collection_membership(*collection_id, user_id).has_value()
                                        : store_.document_membership(*document_id, user_id).has_value();
      if (exists) continue;
      store_.upsert_membership(Membership{crypto::uuid_v4(), user_id, collection_id, document_id,
                                          permission_field(list[i], at, "read_write"), user_id, std::nullopt,
                                          document_id ? std::optional(ids::index_after(store_.last_membership_index(user_id)))
                                                      : std::nullopt,
                                          now_, now_});
    }
  }

  void collection(const Json& c, const std::string& where) {
    if (!c.is_object()) invalid(where, "must be an object");
    Collection collection;
    collection.id = id_field(c, where);
    collection.url_id = url_id_field(c, where);
    collection.team_id = team_id_;
    collection.name = text_field(c, "name", where, true);
    if (c.contains("description") && !c["description"].is_null()) {
      collection.description = text_field(c, "description", where, false);
    }
    if (c.contains("permission") && !c["permission"].is_null()) {
      collection.permission = text_field(c, "permission", where, false);
      // Collections accept only read or read_write. Leaving the key out or null leaves permission
      // empty, which the error message calls private.
      if (*collection.permission != "read" && *collection.permission != "read_write") {
        invalid(where + ".permission", "must be read, read_write or null (private)");
      }
    }
    collection.created_by = member_id(c, "createdBy", where);
    // The index comes after the team's last collection, and it is used only when the collection is
    // new.
    collection.index = ids::index_after(store_.last_collection_index(team_id_));
    collection.created_at = now_;
    collection.updated_at = now_;
    if (!store_.collection(collection.id)) {
      store_.insert_collection(collection);
      // Only a newly inserted collection gives its creator an admin membership.
      store_.upsert_membership(Membership{crypto::uuid_v4(), collection.created_by, collection.id, std::nullopt,
                                          "admin", collection.created_by, std::nullopt, std::nullopt, now_, now_});
    }
    // Members are added even when the collection already existed, so a rerun adds only the
    // memberships that are missing.
    members(c, where, collection.id, std::nullopt);
    const Json& docs = list_field(c, "documents", where);
    for (std::size_t i = 0; i < docs.size(); ++i) {
      document(docs[i], where + ".documents[" + std::to_string(i) + "]", collection.id, std::nullopt);
    }
  }

  void document(const Json& d, const std::string& where, const std::string& collection_id,
                const std::optional<std::string>& parent_id) {
    if (!d.is_object()) invalid(where, "must be an object");
    Document doc;
    doc.id = id_field(d, where);
    doc.url_id = url_id_field(d, where);
    doc.team_id = team_id_;
    doc.collection_id = collection_id;
    doc.parent_document_id = parent_id;
    doc.title = text_field(d, "title", where, true);
    const std::string text = text_field(d, "text", where, false);
    // Unless verbatim is set, the text passes through markdown::rewrite before it is stored.
    doc.text = verbatim_ ? text : markdown::rewrite(text);
    doc.created_by = member_id(d, "createdBy", where);
    doc.updated_by = doc.created_by;
    doc.collaborator_ids = {doc.created_by};
    doc.created_at = now_;
    doc.updated_at = now_;
    const bool publish = flag_field(d, "publish", where, true);
    if (publish) doc.published_at = now_;
    // Documents are published by default, and a published document starts at revision 2 while a
    // draft starts at revision 1.
    doc.revision = publish ? 2 : 1;
    if (!store_.document(doc.id)) {
      // The position is taken only for a new document, among its siblings under the same
      // collection and parent.
      doc.position = store_.next_position(doc.collection_id, doc.parent_document_id);
      store_.insert_document(doc);
    }
    members(d, where, std::nullopt, doc.id);
    const Json& children = list_field(d, "children", where);
    for (std::size_t i = 0; i < children.size(); ++i) {
      // Children stay in the same collection and take this document as their parent, nesting as
      // deep as the JSON does.
      document(children[i], where + ".children[" + std::to_string(i) + "]", collection_id, doc.id);
    }
  }

  Store& store_;
  std::string now_;
  bool verbatim_;
  std::string team_id_;
};

}  // namespace

// The demo text is parsed with exceptions enabled.
Json demo_seed() { return Json::parse(kDemoSeed); }

Json load_seed_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("seed: cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  // Parsing with exceptions off yields a discarded value on bad input, which is then reported with
  // the file path.
  Json seed = Json::parse(text.str(), nullptr, false);
  if (seed.is_discarded()) throw std::runtime_error("seed: " + path + " is not valid JSON");
  return seed;
}

void apply_seed(Store& store, const Json& seed, const std::string& now, bool verbatim) {
  // The type is checked before the transaction begins. A missing "teams" key gives an empty list,
  // and nothing is inserted.
  if (!seed.is_object()) throw std::runtime_error("seed: the top level must be an object with \"teams\"");
  const Json& teams = list_field(seed, "teams", "seed");
  // All teams are seeded inside one store.transaction call.
  store.transaction([&] {
    for (std::size_t i = 0; i < teams.size(); ++i) {
      Seeder(store, now, verbatim).team(teams[i], "teams[" + std::to_string(i) + "]");
    }
  });
}

}  // namespace devserver
