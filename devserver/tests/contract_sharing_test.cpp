// Sharing: document memberships and their inheritance, "shared with me", users, public links.
#include "test_server.hpp"

namespace devserver::testing {
namespace {

// Fixture whose private_note builds a collection owned by bruno() with one note in it. Other users
// get 403 on that note until it is shared with them.
class Sharing : public DevserverTest {
 protected:
  // Bruno's private collection with one note in it.
  Json private_note() {
    const Json tarn = create_collection(bruno(), "Tarn");
    return create_document(bruno(), {{"collectionId", tarn["id"]}, {"title", "For Ada"}, {"text", "hello"}});
  }
};

// Walks one membership through its whole life: it is granted on a parent, reaches existing and
// later children, and is upgraded and then removed.
TEST_F(Sharing, DocumentMembershipGivesAccessToTheNoteAndItsChildren) {
  const Json note = private_note();
  const Json child = create_document(bruno(), {{"parentDocumentId", note["id"]}, {"title", "Child"}});
  EXPECT_EQ(client().api("documents.info", {{"id", note["id"]}}, ada()).status, 403);
  const Reply added = client().api("documents.add_user", {{"id", note["id"]}, {"userId", kAda}, {"permission", "read"}},
                                   bruno());
  ASSERT_EQ(added.status, 200) << added.body;
  const Json membership = added.json()["data"]["memberships"][0];
  EXPECT_EQ(membership["documentId"], note["id"]);
  EXPECT_EQ(membership["permission"], "read");
  // A null sourceId marks a membership added directly on this document.
  EXPECT_TRUE(membership["sourceId"].is_null());
  EXPECT_EQ(added.json()["data"]["users"][0]["id"], kAda);
  const Reply read = client().api("documents.info", {{"id", note["id"]}}, ada());
  ASSERT_EQ(read.status, 200);
  // A read permission grants viewing but reports no update ability, and the update attempt below
  // is refused.
  EXPECT_EQ(read.json()["policies"][0]["abilities"]["update"], false);
  EXPECT_EQ(client().api("documents.info", {{"id", child["id"]}}, ada()).status, 200);
  EXPECT_EQ(client().api("documents.update", {{"id", note["id"]}, {"text", "x"}}, ada()).status, 403);
  // A child created later inherits too, and the inherited membership cannot be removed there.
  const Json later = create_document(bruno(), {{"parentDocumentId", note["id"]}, {"title", "Later"}});
  EXPECT_EQ(client().api("documents.info", {{"id", later["id"]}}, ada()).status, 200);
  // The membership on the later child is inherited from the note, so it is refused with 400 here
  // and can only be removed on the note itself.
  const Reply inherited = client().api("documents.remove_user", {{"id", later["id"]}, {"userId", kAda}}, bruno());
  EXPECT_EQ(inherited.status, 400);
  // Upgrading to read_write lets Ada edit, everywhere below.
  client().api("documents.add_user", {{"id", note["id"]}, {"userId", kAda}, {"permission", "read_write"}}, bruno());
  EXPECT_EQ(client().api("documents.update", {{"id", child["id"]}, {"text", "edited"}}, ada()).status, 200);
  // Removing the membership removes the inherited ones.
  EXPECT_EQ(client().api("documents.remove_user", {{"id", note["id"]}, {"userId", kAda}}, bruno()).status, 200);
  EXPECT_EQ(client().api("documents.info", {{"id", child["id"]}}, ada()).status, 403);
  // A second removal finds no membership left and answers 404.
  EXPECT_EQ(client().api("documents.remove_user", {{"id", note["id"]}, {"userId", kAda}}, bruno()).status, 404);
}

// Refusals each have their own status. Inviting yourself gives 400 with a fixed message. Inviting
// a user outside the team gives 403. An admin with no access to the private note also gets 403. An
// unknown document gives 404, and a userId given as an email instead of an id gives 400.
TEST_F(Sharing, AddUserRefusals) {
  const Json note = private_note();
  const Reply self = client().api("documents.add_user", {{"id", note["id"]}, {"userId", kBruno}}, bruno());
  EXPECT_EQ(self.status, 400);
  EXPECT_EQ(self.json()["message"], "You cannot invite yourself");
  EXPECT_EQ(client().api("documents.add_user", {{"id", note["id"]}, {"userId", kCarla}}, bruno()).status, 403);
  EXPECT_EQ(client().api("documents.add_user", {{"id", note["id"]}, {"userId", kBruno}}, ada()).status, 403);
  EXPECT_EQ(client().api("documents.add_user", {{"id", "5eed0000-0000-4000-8000-00000000ffff"}, {"userId", kAda}}, bruno())
                .status,
            404);
  EXPECT_EQ(client().api("documents.add_user", {{"id", note["id"]}, {"userId", "bruno@example.com"}}, bruno()).status,
            400);
}

// The member removes themselves with their own token, and this is allowed even though only the
// owner added them.
TEST_F(Sharing, MembersCanLeaveOnTheirOwn) {
  const Json note = private_note();
  client().api("documents.add_user", {{"id", note["id"]}, {"userId", kAda}, {"permission", "read"}}, bruno());
  EXPECT_EQ(client().api("documents.remove_user", {{"id", note["id"]}, {"userId", kAda}}, ada()).status, 200);
}

// Listing a document's memberships needs update rights, so the owner sees them, but a read-only
// member gets 403. The owner's reply carries a pagination total.
TEST_F(Sharing, DocumentMembershipsNeedUpdateRights) {
  const Json note = private_note();
  client().api("documents.add_user", {{"id", note["id"]}, {"userId", kAda}, {"permission", "read"}}, bruno());
  const Reply owner = client().api("documents.memberships", {{"id", note["id"]}}, bruno());
  ASSERT_EQ(owner.status, 200);
  EXPECT_EQ(owner.json()["data"]["memberships"].size(), 1u);
  EXPECT_EQ(owner.json()["data"]["users"][0]["email"], "ada@example.com");
  EXPECT_EQ(owner.json()["pagination"]["total"], 1);
  EXPECT_EQ(client().api("documents.memberships", {{"id", note["id"]}}, ada()).status, 403);
}

// Only direct memberships are listed, so the note appears but its child, reached by inheritance,
// does not. This list's pagination has no total. Deleting the note removes it from the list, and
// the owner sees no entries because they have no memberships.
TEST_F(Sharing, SharedWithMeListsDirectMemberships) {
  const Json note = private_note();
  const Json child = create_document(bruno(), {{"parentDocumentId", note["id"]}, {"title", "Child"}});
  client().api("documents.add_user", {{"id", note["id"]}, {"userId", kAda}}, bruno());
  const Reply reply = client().api("userMemberships.list", Json::object(), ada());
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json data = reply.json()["data"];
  ASSERT_EQ(data["documents"].size(), 1u);
  EXPECT_EQ(data["documents"][0]["id"], note["id"]);
  EXPECT_EQ(data["memberships"][0]["userId"], kAda);
  EXPECT_FALSE(reply.json()["pagination"].contains("total"));
  EXPECT_EQ(client().api("userMemberships.list", {{"limit", 1}}, bruno()).json()["data"]["documents"].size(), 0u);
  client().api("documents.delete", {{"id", note["id"]}}, bruno());
  EXPECT_EQ(client().api("userMemberships.list", Json::object(), ada()).json()["data"]["documents"].size(), 0u);
  EXPECT_NE(child["id"], note["id"]);
}

// Searches only the caller's team, which holds two users here. The query is case-insensitive
// ("ADA" finds one) and also matches emails, and the "admins" filter keeps one user. A user from
// another team finds nobody, and preferences are never included in the list.
TEST_F(Sharing, UsersListSearchesTheTeam) {
  const Reply all = client().api("users.list", Json::object(), bruno());
  ASSERT_EQ(all.status, 200);
  EXPECT_EQ(all.json()["data"].size(), 2u);
  EXPECT_EQ(all.json()["pagination"]["total"], 2);
  const Reply found = client().api("users.list", {{"query", "ADA"}, {"limit", 10}}, bruno());
  ASSERT_EQ(found.json()["data"].size(), 1u);
  const Json ada_user = found.json()["data"][0];
  EXPECT_EQ(ada_user["name"], "Ada Rossi");
  EXPECT_EQ(ada_user["email"], "ada@example.com");
  EXPECT_EQ(ada_user["role"], "admin");
  EXPECT_FALSE(ada_user.contains("preferences"));
  EXPECT_EQ(client().api("users.list", {{"query", "example.com"}}, bruno()).json()["data"].size(), 2u);
  EXPECT_EQ(client().api("users.list", {{"query", "ada"}}, carla()).json()["data"].size(), 0u);
  EXPECT_EQ(client().api("users.list", {{"filter", "admins"}}, bruno()).json()["data"].size(), 1u);
}

// A share goes through its whole life. With none, info returns 204 and an empty body. Create
// returns an unpublished share whose url is the server url plus "/s/" and its id. Creating again
// returns the same share. Publishing turns on child documents, which then find the parent's share.
// After a revoke, info is 204 again and a second revoke is 404.
TEST_F(Sharing, ShareLinkLifecycle) {
  const Json note = private_note();
  const Reply none = client().api("shares.info", {{"documentId", note["id"]}}, bruno());
  EXPECT_EQ(none.status, 204);
  EXPECT_TRUE(none.body.empty());
  const Reply created = client().api("shares.create", {{"documentId", note["id"]}}, bruno());
  ASSERT_EQ(created.status, 200) << created.body;
  const Json share = created.json()["data"];
  EXPECT_EQ(share["published"], false);
  EXPECT_EQ(share["documentId"], note["id"]);
  EXPECT_EQ(share["url"], server().url() + "/s/" + share["id"].get<std::string>());
  EXPECT_EQ(created.json()["policies"][0]["abilities"]["update"], true);
  // Find or create: the same share again.
  EXPECT_EQ(client().api("shares.create", {{"documentId", note["id"]}}, bruno()).json()["data"]["id"], share["id"]);
  const Reply info = client().api("shares.info", {{"documentId", note["id"]}}, bruno());
  ASSERT_EQ(info.status, 200);
  EXPECT_EQ(info.json()["data"]["shares"][0]["id"], share["id"]);
  const Reply published = client().api("shares.update", {{"id", share["id"]}, {"published", true}}, bruno());
  ASSERT_EQ(published.status, 200);
  EXPECT_EQ(published.json()["data"]["published"], true);
  EXPECT_EQ(published.json()["data"]["includeChildDocuments"], true);
  // A child sees its parent's link.
  const Json child = create_document(bruno(), {{"parentDocumentId", note["id"]}, {"title", "Child"}});
  const Reply inherited = client().api("shares.info", {{"documentId", child["id"]}}, bruno());
  ASSERT_EQ(inherited.status, 200);
  EXPECT_EQ(inherited.json()["data"]["shares"][0]["documentId"], note["id"]);
  // Anyone can read a published share's document by its share id.
  const Reply anonymous = client().request("POST", "/api/documents.info", Json{{"shareId", share["id"]}}.dump(),
                                           {{"Content-Type", "application/json"}});
  ASSERT_EQ(anonymous.status, 200) << anonymous.body;
  EXPECT_EQ(anonymous.json()["data"]["text"], "hello");
  EXPECT_EQ(client().api("shares.revoke", {{"id", share["id"]}}, ada()).status, 200);  // an admin may
  EXPECT_EQ(client().api("shares.info", {{"documentId", note["id"]}}, bruno()).status, 204);
  EXPECT_EQ(client().api("shares.revoke", {{"id", share["id"]}}, bruno()).status, 404);
}

// A share can't be created without rights on the document (403), without a documentId (400), or
// with a urlId holding spaces or capitals (400). Another team's user can't update a share (403),
// and an unknown share id gives 404. A custom urlId shows up in the url and can't be claimed by a
// second share (400).
TEST_F(Sharing, ShareRefusals) {
  const Json note = private_note();
  EXPECT_EQ(client().api("shares.create", {{"documentId", note["id"]}}, ada()).status, 403);
  EXPECT_EQ(client().api("shares.create", Json::object(), bruno()).status, 400);
  EXPECT_EQ(client().api("shares.create", {{"documentId", note["id"]}, {"urlId", "Not Valid"}}, bruno()).status, 400);
  const Json share = client().api("shares.create", {{"documentId", note["id"]}}, bruno()).json()["data"];
  EXPECT_EQ(client().api("shares.update", {{"id", share["id"]}, {"published", true}}, carla()).status, 403);
  EXPECT_EQ(client().api("shares.update", {{"id", "5eed0000-0000-4000-8000-00000000ffff"}}, bruno()).status, 404);
  const Json other = client().api("shares.create", {{"documentId", kGroceries}, {"urlId", "my-list"}}, bruno()).json()["data"];
  EXPECT_EQ(other["url"], server().url() + "/s/my-list");
  EXPECT_EQ(client().api("shares.update", {{"id", share["id"]}, {"urlId", "my-list"}}, bruno()).status, 400);
}

}  // namespace
}  // namespace devserver::testing
