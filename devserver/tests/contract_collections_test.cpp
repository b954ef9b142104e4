// collections.*: visibility, creation, policies, the document tree, deletion, members.
#include "test_server.hpp"

namespace devserver::testing {
namespace {

// Fixture for the collections tests; it adds two helpers that read collections.list and
// collections replies, and uses the client() and user tokens from DevserverTest.
class Collections : public DevserverTest {
 protected:
  // Keeps the names in the order collections.list returns them, and asks for up to 100, so the
  // exact vector checks below test both membership and order.
  std::vector<std::string> names_visible_to(const std::string& token) {
    std::vector<std::string> names;
    const Reply reply = client().api("collections.list", {{"limit", 100}}, token);
    for (const Json& c : reply.json()["data"]) names.push_back(c["name"]);
    return names;
  }
  // Looks up one id in the reply's top-level policies array and returns its abilities object, or a
  // JSON null when no policy carries that id.
  Json policy_of(const Reply& reply, const std::string& id) {
    for (const Json& p : reply.json()["policies"]) {
      if (p["id"] == id) return p["abilities"];
    }
    return nullptr;
  }
};

// Checks the only collection bruno() sees: its id, url, permission, default sort by index
// ascending, and a pagination total of one.
TEST_F(Collections, ListShapeAndPolicies) {
  const Reply reply = client().api("collections.list", {{"limit", 100}}, bruno());
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json body = reply.json();
  // Exactly one entry is required, so each test must start with only kWelcome visible to this
  // user.
  ASSERT_EQ(body["data"].size(), 1u);
  const Json& c = body["data"][0];
  EXPECT_EQ(c["id"], kWelcome);
  EXPECT_EQ(c["url"], "/collection/welcome-welcome001");
  EXPECT_EQ(c["permission"], "read_write");
  EXPECT_EQ(c["sort"], Json({{"field", "index"}, {"direction", "asc"}}));
  EXPECT_EQ(body["pagination"]["total"], 1);
  // Bruno is a member of the team, not a manager of Ada's collection; Ada is an admin.
  EXPECT_EQ(policy_of(reply, kWelcome)["update"], false);
  EXPECT_EQ(policy_of(reply, kWelcome)["delete"], false);
  EXPECT_EQ(policy_of(reply, kWelcome)["createDocument"], true);
  // An empty body relies on the default page size still including kWelcome.
  const Reply as_admin = client().api("collections.list", Json::object(), ada());
  EXPECT_EQ(policy_of(as_admin, kWelcome)["delete"], true);
}

TEST_F(Collections, PrivateCollectionsAreVisibleToMembersOnly) {
  // With no permission given, the new collection is private: its permission is null and only its
  // members see it.
  const Json tarn = create_collection(bruno(), "Tarn");
  EXPECT_TRUE(tarn["permission"].is_null());
  // Order counts here: the existing collection is listed before the one just created.
  EXPECT_EQ(names_visible_to(bruno()), (std::vector<std::string>{"Welcome", "Tarn"}));
  EXPECT_EQ(names_visible_to(ada()), (std::vector<std::string>{"Welcome"}));
  // carla() sees neither collection, not even the shared kWelcome.
  EXPECT_TRUE(names_visible_to(carla()).empty());
  // The creator is the single member, holding admin permission, and is returned in the users array
  // alongside the membership.
  const Reply members = client().api("collections.memberships", {{"id", tarn["id"]}}, bruno());
  ASSERT_EQ(members.status, 200) << members.body;
  ASSERT_EQ(members.json()["data"]["memberships"].size(), 1u);
  EXPECT_EQ(members.json()["data"]["memberships"][0]["permission"], "admin");
  EXPECT_EQ(members.json()["data"]["users"][0]["id"], kBruno);
  // Admins may list private collections when they ask for the list-only view.
  const Reply list_only = client().api("collections.list", {{"includeListOnly", true}}, ada());
  EXPECT_EQ(list_only.json()["data"].size(), 2u);
  // Seeing a private collection through the list-only view does not let ada() read its
  // memberships.
  EXPECT_EQ(client().api("collections.memberships", {{"id", tarn["id"]}}, ada()).status, 403);
}

TEST_F(Collections, CreateAnswersTheCollectionWithItsPolicy) {
  // The reply carries the collection under data and its abilities under policies, keyed by the new
  // collection's id.
  const Reply reply = client().api("collections.create",
                                   {{"name", "Team notes"}, {"permission", "read"}, {"icon", "🍅"}, {"color", "#FF825C"}},
                                   bruno());
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json c = reply.json()["data"];
  EXPECT_EQ(c["name"], "Team notes");
  EXPECT_EQ(c["permission"], "read");
  EXPECT_EQ(c["icon"], "🍅");
  // The generated urlId is expected to be exactly 10 characters long.
  EXPECT_EQ(c["urlId"].get<std::string>().size(), 10u);
  EXPECT_EQ(policy_of(reply, c["id"])["delete"], true);  // the creator manages it
  // Compared as strings, so the new index must sort lexically after "a0".
  EXPECT_GT(c["index"].get<std::string>(), std::string("a0"));
  // Permission "read" makes the collection visible to ada(), who is not a member of it.
  EXPECT_EQ(names_visible_to(ada()), (std::vector<std::string>{"Welcome", "Team notes"}));
}

TEST_F(Collections, CreateValidation) {
  // Validation: a missing name gives the message "name: Required". An empty name, a 101-character
  // name, an unknown permission and a colour that is not a hex code each give 400.
  EXPECT_EQ(client().api("collections.create", Json::object(), ada()).json()["message"], "name: Required");
  EXPECT_EQ(client().api("collections.create", {{"name", ""}}, ada()).status, 400);
  EXPECT_EQ(client().api("collections.create", {{"name", std::string(101, 'n')}}, ada()).status, 400);
  const Reply bad_permission = client().api("collections.create", {{"name", "x"}, {"permission", "everyone"}}, ada());
  EXPECT_EQ(bad_permission.status, 400);
  EXPECT_EQ(bad_permission.json()["error"], "validation_error");
  EXPECT_EQ(client().api("collections.create", {{"name", "x"}, {"color", "red"}}, ada()).status, 400);
}

// The tree is built as bruno(), so only published documents appear; the draft created with publish
// false is absent.
TEST_F(Collections, DocumentsTreeHoldsPublishedDocumentsInOrder) {
  const Json parent = create_document(ada(), {{"collectionId", kWelcome}, {"title", "Parent"}, {"icon", "📁"}});
  const Json child = create_document(ada(), {{"parentDocumentId", parent["id"]}, {"title", "Child"}});
  create_document(ada(), {{"collectionId", kWelcome}, {"title", "Hidden draft"}, {"publish", false}});
  // Index 0 puts this document ahead of the ones already in kWelcome, while Parent, created
  // without an index, ends up last.
  const Json first = create_document(ada(), {{"collectionId", kWelcome}, {"title", "First"}, {"index", 0}});
  const Reply reply = client().api("collections.documents", {{"id", kWelcome}}, bruno());
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json tree = reply.json()["data"];
  std::vector<std::string> titles;
  for (const Json& node : tree) titles.push_back(node["title"]);
  // Top-level order is First, the two documents already in kWelcome, then Parent.
  EXPECT_EQ(titles, (std::vector<std::string>{"First", "Getting started", "Groceries", "Parent"}));
  const Json& parent_node = tree[3];
  EXPECT_EQ(parent_node["icon"], "📁");
  EXPECT_EQ(parent_node["url"], parent["url"]);
  ASSERT_EQ(parent_node["children"].size(), 1u);
  EXPECT_EQ(parent_node["children"][0]["id"], child["id"]);
  // A leaf still carries an empty children array rather than omitting the key.
  EXPECT_EQ(parent_node["children"][0]["children"], Json::array());
  // A node without an icon leaves the key out entirely instead of sending null.
  EXPECT_FALSE(tree[0].contains("icon"));
  EXPECT_EQ(first["title"], "First");
}

TEST_F(Collections, MissingOrForeignCollectionsAre403) {
  const std::string missing = "5eed0000-0000-4000-8000-00000000ffff";
  // For these three methods, an unknown id and a collection the caller cannot see both answer 403,
  // so the status does not reveal whether the collection exists.
  for (const char* method : {"collections.documents", "collections.delete", "collections.memberships"}) {
    EXPECT_EQ(client().api(method, {{"id", missing}}, ada()).status, 403) << method;
    EXPECT_EQ(client().api(method, {{"id", kWelcome}}, carla()).status, 403) << method;
  }
  // collections.info differs: an unknown id is 404, and the urlId form, here the tail of
  // kWelcome's url, resolves to the full id.
  EXPECT_EQ(client().api("collections.info", {{"id", missing}}, ada()).status, 404);
  EXPECT_EQ(client().api("collections.info", {{"id", "welcome001"}}, ada()).json()["data"]["id"], kWelcome);
}

TEST_F(Collections, DeleteTrashesDocumentsButNeverTheLastCollection) {
  // This is the only collection carla() has, so deleting it is refused with 400 and a fixed
  // message.
  const Json only = create_collection(carla(), "Tarn");
  const Reply last = client().api("collections.delete", {{"id", only["id"]}}, carla());
  EXPECT_EQ(last.status, 400);
  EXPECT_EQ(last.json()["message"], "Cannot delete last collection");
  const Json doomed = create_collection(carla(), "Old");
  const Json note = create_document(carla(), {{"collectionId", doomed["id"]}, {"title", "Note"}});
  // Deleting a second collection succeeds and moves its documents to the trash instead of removing
  // them.
  EXPECT_EQ(client().api("collections.delete", {{"id", doomed["id"]}}, carla()).status, 200);
  EXPECT_EQ(names_visible_to(carla()), (std::vector<std::string>{"Tarn"}));
  // The creator can still read the trashed note, which is flagged with both deletedAt and
  // isCollectionDeleted.
  const Json trashed = info(carla(), note["id"]);
  EXPECT_FALSE(trashed["deletedAt"].is_null());
  EXPECT_EQ(trashed["isCollectionDeleted"], true);
  // Once deleted, the collection is treated like a missing one, so a repeat delete is 403.
  EXPECT_EQ(client().api("collections.delete", {{"id", doomed["id"]}}, carla()).status, 403);
}

TEST_F(Collections, MembersCannotDeleteOthersCollections) {
  // bruno() can create documents in kWelcome but holds no delete ability on it (see
  // ListShapeAndPolicies).
  EXPECT_EQ(client().api("collections.delete", {{"id", kWelcome}}, bruno()).status, 403);
}

TEST_F(Collections, AddingAndRemovingMembers) {
  const Json tarn = create_collection(bruno(), "Shared later");
  // add_user answers with the affected user and membership, carrying the permission and the
  // collection id.
  const Reply added = client().api("collections.add_user", {{"id", tarn["id"]}, {"userId", kAda}, {"permission", "read"}},
                                   bruno());
  ASSERT_EQ(added.status, 200) << added.body;
  EXPECT_EQ(added.json()["data"]["users"][0]["id"], kAda);
  EXPECT_EQ(added.json()["data"]["memberships"][0]["permission"], "read");
  EXPECT_EQ(added.json()["data"]["memberships"][0]["collectionId"], tarn["id"]);
  EXPECT_EQ(names_visible_to(ada()), (std::vector<std::string>{"Welcome", "Shared later"}));
  // Adding the same user again without a permission keeps the existing "read" rather than
  // resetting it.
  const Reply changed = client().api("collections.add_user", {{"id", tarn["id"]}, {"userId", kAda}}, bruno());
  EXPECT_EQ(changed.json()["data"]["memberships"][0]["permission"], "read");  // unchanged unless given
  // A read member may list memberships, filtered here to the "read" permission.
  const Reply members = client().api("collections.memberships", {{"id", tarn["id"]}, {"permission", "read"}}, ada());
  ASSERT_EQ(members.json()["data"]["users"].size(), 1u);
  EXPECT_EQ(members.json()["data"]["users"][0]["name"], "Ada Rossi");
  // carla() is refused with 403, while an id matching no user is 404, so these two cases are told
  // apart.
  EXPECT_EQ(client().api("collections.add_user", {{"id", tarn["id"]}, {"userId", kCarla}}, bruno()).status, 403);
  EXPECT_EQ(client().api("collections.add_user", {{"id", tarn["id"]}, {"userId", "5eed0000-0000-4000-8000-00000000ffff"}},
                         bruno())
                .status,
            404);
  EXPECT_EQ(client().api("collections.remove_user", {{"id", tarn["id"]}, {"userId", kAda}}, bruno()).status, 200);
  // Removing a user who is no longer a member is 400 with a fixed message, not a silent success.
  const Reply again = client().api("collections.remove_user", {{"id", tarn["id"]}, {"userId", kAda}}, bruno());
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.json()["message"], "User is not a collection member");
  EXPECT_EQ(names_visible_to(ada()), (std::vector<std::string>{"Welcome"}));
}

TEST_F(Collections, OnlyManagersChangeMembers) {
  // bruno() can read kWelcome's memberships but cannot change them, because bruno() does not
  // manage that collection.
  EXPECT_EQ(client().api("collections.add_user", {{"id", kWelcome}, {"userId", kAda}}, bruno()).status, 403);
  const Reply members = client().api("collections.memberships", {{"id", kWelcome}}, bruno());
  EXPECT_EQ(members.status, 200);
}

}  // namespace
}  // namespace devserver::testing
