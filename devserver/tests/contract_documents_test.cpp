// documents.*: shapes, lookups, revisions, conflicts, trash, listing, search, rewriting.
#include "test_server.hpp"

#include <algorithm>

namespace devserver::testing {
namespace {

// Adds two helpers. update posts documents.update with the given fields, and revision_of reads the
// current revision through info as ada(), so any document it checks must be readable by ada().
class Documents : public DevserverTest {
 protected:
  Reply update(const std::string& token, const Json& fields) { return client().api("documents.update", fields, token); }
  std::int64_t revision_of(const std::string& id) { return info(ada(), id)["revision"]; }
};

TEST_F(Documents, InfoShapeAndEnvelope) {
  const Reply reply = client().api("documents.info", {{"id", kGroceries}}, bruno());
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json body = reply.json();
  // The envelope repeats the HTTP status and ok inside the body next to data.
  EXPECT_EQ(body["status"], 200);
  EXPECT_EQ(body["ok"], true);
  const Json& d = body["data"];
  // Each listed field must be present even when its value is null; contains only checks that the
  // key exists.
  for (const char* field : {"id", "url", "urlId", "title", "text", "icon", "color", "tasks", "createdAt", "createdBy",
                            "updatedAt", "updatedBy", "publishedAt", "archivedAt", "deletedAt", "collaboratorIds",
                            "revision", "fullWidth", "collectionId", "parentDocumentId", "isCollectionDeleted"}) {
    EXPECT_TRUE(d.contains(field)) << field;
  }
  EXPECT_FALSE(d.contains("data"));
  // The icon is sent only as icon; neither a nested data key nor an emoji key appears.
  EXPECT_FALSE(d.contains("emoji"));
  EXPECT_EQ(d["url"], "/doc/groceries-groceries1");
  // Task counts come from the checkbox items. Groceries holds three tasks with one checked (its
  // text is shown in the conflict test), so completed is 1 and total is 3.
  EXPECT_EQ(d["tasks"], Json({{"completed", 1}, {"total", 3}}));
  EXPECT_EQ(d["createdBy"]["id"], kBruno);
  // createdBy is a reduced user object without email.
  EXPECT_FALSE(d["createdBy"].contains("email"));
  EXPECT_EQ(d["collectionId"], kWelcome);
  ASSERT_EQ(body["policies"].size(), 1u);
  EXPECT_EQ(body["policies"][0]["id"], kGroceries);
  EXPECT_EQ(body["policies"][0]["abilities"]["update"], true);
  EXPECT_EQ(body["policies"][0]["abilities"]["delete"], true);
}

// Parameterised over the id forms that documents.info accepts.
class LookupForms : public Documents, public ::testing::WithParamInterface<const char*> {};

TEST_P(LookupForms, FindTheSameDocument) {
  const Reply reply = client().api("documents.info", {{"id", GetParam()}}, ada());
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json()["data"]["id"], kGroceries);
}

INSTANTIATE_TEST_SUITE_P(Ids, LookupForms,
                         ::testing::Values("5eed0000-0000-4000-8000-000000002002", "groceries1",
                                           "groceries-groceries1", "any-old-slug-groceries1"));

TEST_F(Documents, ApiVersionTwoWrapsInfo) {
  // apiVersion 2 nests the document one level deeper, under data.document.
  const Reply reply = client().api("documents.info", {{"id", kGroceries}, {"apiVersion", 2}}, ada());
  EXPECT_EQ(reply.json()["data"]["document"]["id"], kGroceries);
}

TEST_F(Documents, MissingIsNotFoundAndPrivateIsForbidden) {
  // An unknown id is 404 not_found, but a document in another user's private collection is 403
  // authorization_error, even for the admin ada().
  const Reply missing = client().api("documents.info", {{"id", "5eed0000-0000-4000-8000-00000000ffff"}}, ada());
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.json()["error"], "not_found");
  const Json mine = create_collection(bruno(), "Tarn");
  const Json note = create_document(bruno(), {{"title", "Secret"}, {"collectionId", mine["id"]}});
  const Reply admin_peek = client().api("documents.info", {{"id", note["id"]}}, ada());
  EXPECT_EQ(admin_peek.status, 403);
  EXPECT_EQ(admin_peek.json()["error"], "authorization_error");
  EXPECT_EQ(client().api("documents.info", {{"id", note["id"]}}, carla()).status, 403);
}

TEST_F(Documents, UpdateAndDeleteOfMissingIdsAre403) {
  const std::string missing = "5eed0000-0000-4000-8000-00000000ffff";
  // Unlike info, update, delete and memberships answer 403 rather than 404 for an unknown id.
  EXPECT_EQ(update(ada(), {{"id", missing}, {"text", "x"}}).status, 403);
  EXPECT_EQ(client().api("documents.delete", {{"id", missing}}, ada()).status, 403);
  EXPECT_EQ(client().api("documents.memberships", {{"id", missing}}, ada()).status, 403);
}

TEST_F(Documents, CreatePublishedAndDraft) {
  // A published create starts at revision 2, and the text is rewritten: "- a\n" comes back as "*
  // a", with the marker changed and the trailing newline dropped.
  const Json published = create_document(ada(), {{"title", "Plan"}, {"text", "- a\n"}, {"collectionId", kWelcome}});
  EXPECT_EQ(published["revision"], 2);
  EXPECT_FALSE(published["publishedAt"].is_null());
  EXPECT_EQ(published["text"], "* a");
  EXPECT_EQ(published["collectionId"], kWelcome);
  // A draft starts at revision 1, with no publishedAt and no collection.
  const Json draft = create_document(ada(), {{"title", "Draft"}, {"publish", false}});
  EXPECT_EQ(draft["revision"], 1);
  EXPECT_TRUE(draft["publishedAt"].is_null());
  EXPECT_TRUE(draft["collectionId"].is_null());
  // Nobody else sees a draft.
  EXPECT_EQ(client().api("documents.info", {{"id", draft["id"]}}, bruno()).status, 403);
  // The default listing leaves drafts out, and statusFilter ["draft"] returns only them. The size
  // check of one means ada() must own no other draft at this point.
  const Reply list = client().api("documents.list", Json::object(), ada());
  for (const Json& d : list.json()["data"]) EXPECT_NE(d["id"], draft["id"]);
  const Reply drafts = client().api("documents.list", {{"statusFilter", {"draft"}}}, ada());
  ASSERT_EQ(drafts.json()["data"].size(), 1u);
  EXPECT_EQ(drafts.json()["data"][0]["id"], draft["id"]);
}

TEST_F(Documents, CreateRefusals) {
  // Publishing with no collection or parent to put the document in is a validation error.
  const Reply no_home = client().api("documents.create", {{"title", "x"}, {"publish", true}}, ada());
  EXPECT_EQ(no_home.status, 400);
  EXPECT_EQ(no_home.json()["error"], "validation_error");
  const Reply long_title = client().api("documents.create", {{"title", std::string(101, 't')}}, ada());
  EXPECT_EQ(long_title.status, 400);
  EXPECT_EQ(long_title.json()["message"], "Document title must be 100 characters or less (title)");
  // Exactly 100 characters is accepted, so 100 is the inclusive bound.
  EXPECT_EQ(client().api("documents.create", {{"title", std::string(100, 't')}}, ada()).status, 200);
  const Reply other_team = client().api("documents.create", {{"title", "x"}, {"collectionId", kWelcome}}, carla());
  EXPECT_EQ(other_team.status, 403);
  // collectionId must be a uuid here, even though collections.info accepts the urlId form.
  const Reply bad_collection = client().api("documents.create", {{"collectionId", "welcome001"}}, ada());
  EXPECT_EQ(bad_collection.json()["message"], "collectionId: Invalid uuid");
}

TEST_F(Documents, ChildDocumentsAndClientChosenIds) {
  const std::string id = "0b0b0000-0000-4000-8000-000000000001";
  // A client-supplied id is kept, and a child takes its collection from its parent; reusing the id
  // later is 400.
  const Json child = create_document(ada(), {{"id", id}, {"title", "Child"}, {"parentDocumentId", kGettingStarted}});
  EXPECT_EQ(child["id"], id);
  EXPECT_EQ(child["parentDocumentId"], kGettingStarted);
  EXPECT_EQ(child["collectionId"], kWelcome);
  EXPECT_EQ(client().api("documents.create", {{"id", id}, {"title", "again"}}, ada()).status, 400);
}

TEST_F(Documents, StoredTextIsRewrittenAndStable) {
  // Stored text is rewritten: a blank line is added after the heading, the trailing blank lines
  // are removed, and the single backslash in C:\path is doubled.
  const Json created = create_document(ada(), {{"collectionId", kWelcome}, {"text", "## Da fare\n- [ ] C:\\path\n\n\n"}});
  EXPECT_EQ(created["text"], "## Da fare\n\n- [ ] C:\\\\path");
  // Sending the rewritten text back returns it unchanged, so a second rewrite adds nothing.
  const Reply echoed = update(ada(), {{"id", created["id"]}, {"text", created["text"]}});
  EXPECT_EQ(echoed.json()["data"]["text"], created["text"]);
}

// Revisions as measured: 2 after a published create, the first edit +2, later edits +1,
// identical text +0 (+1 when it holds a task list), a title-only edit +1.
TEST_F(Documents, RevisionsMoveAsOutlinesDo) {
  const Json plain = create_document(ada(), {{"collectionId", kWelcome}, {"title", "P"}, {"text", "one"}});
  const std::string id = plain["id"];
  EXPECT_EQ(plain["revision"], 2);
  // Trace: created at 2, the first edit gives 4, the next gives 5, resending "three" stays at 5,
  // and the title edit gives 6.
  EXPECT_EQ(update(ada(), {{"id", id}, {"text", "two"}}).json()["data"]["revision"], 4);
  EXPECT_EQ(update(ada(), {{"id", id}, {"text", "three"}}).json()["data"]["revision"], 5);
  EXPECT_EQ(update(ada(), {{"id", id}, {"text", "three"}}).json()["data"]["revision"], 5);
  EXPECT_EQ(update(ada(), {{"id", id}, {"title", "Q"}}).json()["data"]["revision"], 6);
  // The task document also starts at 2, so checking the box gives 4. Resending the same task text
  // still adds one, giving 5.
  const Json tasks = create_document(ada(), {{"collectionId", kWelcome}, {"text", "- [ ] a"}});
  const std::string task_id = tasks["id"];
  EXPECT_EQ(update(ada(), {{"id", task_id}, {"text", "- [x] a"}}).json()["data"]["revision"], 4);
  EXPECT_EQ(update(ada(), {{"id", task_id}, {"text", "- [x] a"}}).json()["data"]["revision"], 5);
}

TEST_F(Documents, UpdateRecordsWhoAndWhen) {
  // Moving the test clock forward one second makes updatedAt strictly later than createdAt; the
  // two timestamps are compared as strings.
  ASSERT_EQ(admin("clock/advance", {{"seconds", 1}}).status, 200);
  const Reply reply = update(bruno(), {{"id", kGettingStarted}, {"text", "Bruno was here"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json d = reply.json()["data"];
  EXPECT_EQ(d["updatedBy"]["id"], kBruno);
  EXPECT_EQ(d["createdBy"]["id"], kAda);
  // The editor is added to collaboratorIds.
  EXPECT_NE(std::find(d["collaboratorIds"].begin(), d["collaboratorIds"].end(), kBruno), d["collaboratorIds"].end());
  EXPECT_GT(d["updatedAt"].get<std::string>(), d["createdAt"].get<std::string>());
}

TEST_F(Documents, StaleLastRevisionIsAConflictAndChangesNothing) {
  const std::int64_t revision = revision_of(kGroceries);
  // lastRevision one below the current revision must be refused.
  const Reply stale = update(ada(), {{"id", kGroceries}, {"text", "lost"}, {"lastRevision", revision - 1}});
  EXPECT_EQ(stale.status, 409);
  // The conflict body is exactly these four keys, with no data.
  EXPECT_EQ(stale.json(), Json({{"ok", false},
                                {"error", "document_conflict"},
                                {"status", 409},
                                {"message", "Document has been modified since the provided revision"}}));
  // The stored text is still the original, so a refused update writes nothing.
  EXPECT_EQ(info(ada(), kGroceries)["text"], "- [ ] Bread\n- [x] Olive oil\n- [ ] Tomatoes");
  // Passing the current revision succeeds.
  const Reply fresh = update(ada(), {{"id", kGroceries}, {"text", "kept"}, {"lastRevision", revision}});
  EXPECT_EQ(fresh.status, 200);
  EXPECT_EQ(fresh.json()["data"]["text"], "kept");
}

TEST_F(Documents, RevisionIsCheckedAfterThePatchIsRead) {
  const std::int64_t revision = revision_of(kGroceries);
  // With a stale revision, a findText that does not match still gives 400, so the patch is read
  // and checked before the revision.
  const Reply stale = update(ada(), {{"id", kGroceries},
                                     {"text", "x"},
                                     {"editMode", "patch"},
                                     {"findText", "absent"},
                                     {"lastRevision", revision - 1}});
  EXPECT_EQ(stale.status, 400);
  // A patch that matches, with the same stale revision, then gives 409 and leaves the revision
  // where it was.
  const Reply patched = update(ada(), {{"id", kGroceries},
                                       {"text", "Rye"},
                                       {"editMode", "patch"},
                                       {"findText", "Bread"},
                                       {"lastRevision", revision - 1}});
  EXPECT_EQ(patched.status, 409);
  EXPECT_EQ(revision_of(kGroceries), revision);
}

TEST_F(Documents, EditModes) {
  const Json d = create_document(ada(), {{"collectionId", kWelcome}, {"text", "middle"}});
  // Append and prepend join the new text with a blank line. Patch replaces the matched findText in
  // place, and a findText that does not match is 400.
  EXPECT_EQ(update(ada(), {{"id", d["id"]}, {"text", "end"}, {"editMode", "append"}}).json()["data"]["text"],
            "middle\n\nend");
  EXPECT_EQ(update(ada(), {{"id", d["id"]}, {"text", "start"}, {"editMode", "prepend"}}).json()["data"]["text"],
            "start\n\nmiddle\n\nend");
  EXPECT_EQ(update(ada(), {{"id", d["id"]}, {"text", "centre"}, {"editMode", "patch"}, {"findText", "middle"}})
                .json()["data"]["text"],
            "start\n\ncentre\n\nend");
  EXPECT_EQ(update(ada(), {{"id", d["id"]}, {"text", "x"}, {"editMode", "patch"}, {"findText", "absent"}}).status, 400);
}

TEST_F(Documents, PublishingADraftLater) {
  const Json draft = create_document(ada(), {{"title", "Later"}, {"publish", false}});
  // Publishing a draft that has no collection is 400, just as at creation. Giving collectionId in
  // the same update publishes it, and bruno() can then read it.
  EXPECT_EQ(update(ada(), {{"id", draft["id"]}, {"publish", true}}).status, 400);  // no collection to publish in
  const Reply published = update(ada(), {{"id", draft["id"]}, {"publish", true}, {"collectionId", kWelcome}});
  ASSERT_EQ(published.status, 200) << published.body;
  EXPECT_FALSE(published.json()["data"]["publishedAt"].is_null());
  EXPECT_EQ(info(bruno(), draft["id"])["collectionId"], kWelcome);
}

TEST_F(Documents, DeleteMovesToTrashWithChildren) {
  const Json parent = create_document(ada(), {{"collectionId", kWelcome}, {"title", "Parent"}});
  const Json child = create_document(ada(), {{"parentDocumentId", parent["id"]}, {"title", "Child"}});
  const Reply deleted = client().api("documents.delete", {{"id", parent["id"]}}, ada());
  ASSERT_EQ(deleted.status, 200);
  // The delete reply carries only success, status and ok.
  EXPECT_EQ(deleted.json(), Json({{"success", true}, {"status", 200}, {"ok", true}}));
  // Both parent and child are trashed, and info still returns them to ada().
  for (const Json& d : {parent, child}) {
    const Json trashed = info(ada(), d["id"]);
    EXPECT_FALSE(trashed["deletedAt"].is_null());
  }
  // Trashed documents drop out of the collection listing.
  const Reply listed = client().api("documents.list", {{"collectionId", kWelcome}}, ada());
  for (const Json& d : listed.json()["data"]) {
    EXPECT_NE(d["id"], parent["id"]);
    EXPECT_NE(d["id"], child["id"]);
  }
  // A trashed document can no longer be updated, and an ordinary second delete is 403.
  EXPECT_EQ(update(ada(), {{"id", parent["id"]}, {"text", "x"}}).status, 403);
  EXPECT_EQ(client().api("documents.delete", {{"id", parent["id"]}}, ada()).status, 403);
  // Permanent deletion of what is in the trash.
  EXPECT_EQ(client().api("documents.delete", {{"id", parent["id"]}, {"permanent", true}}, ada()).status, 200);
  EXPECT_EQ(client().api("documents.info", {{"id", child["id"]}}, ada()).status, 404);
}

TEST_F(Documents, ReadersCannotWrite) {
  // The third argument makes the new collection read-only for other members, so bruno() can read
  // the page but cannot update, delete or create there.
  const Json readonly = create_collection(ada(), "Handbook", "read");
  const Json page = create_document(ada(), {{"collectionId", readonly["id"]}, {"title", "Rules"}});
  const Reply read = client().api("documents.info", {{"id", page["id"]}}, bruno());
  ASSERT_EQ(read.status, 200);
  // The read-only access also shows in the policy, where update is false.
  EXPECT_EQ(read.json()["policies"][0]["abilities"]["update"], false);
  EXPECT_EQ(update(bruno(), {{"id", page["id"]}, {"text", "x"}}).status, 403);
  EXPECT_EQ(client().api("documents.delete", {{"id", page["id"]}}, bruno()).status, 403);
  EXPECT_EQ(client().api("documents.create", {{"collectionId", readonly["id"]}, {"title", "x"}}, bruno()).status, 403);
}

TEST_F(Documents, ListPaginationAndOrder) {
  const Json mine = create_collection(ada(), "Many");
  for (int i = 0; i < 30; ++i) {
    create_document(ada(), {{"collectionId", mine["id"]}, {"title", "Doc " + std::to_string(i)}});
  }
  const Reply first = client().api("documents.list", {{"collectionId", mine["id"]}}, ada());
  const Json body = first.json();
  // With no limit given, a page holds 25 documents and one policy per returned document.
  EXPECT_EQ(body["data"].size(), 25u);
  EXPECT_EQ(body["pagination"]["limit"], 25);
  EXPECT_EQ(body["pagination"]["offset"], 0);
  EXPECT_EQ(body["pagination"]["total"], 30);
  EXPECT_EQ(body["pagination"]["nextPath"], "/api/documents.list?limit=25&offset=25");
  EXPECT_EQ(body["policies"].size(), 25u);
  const Reply rest = client().api("documents.list", {{"collectionId", mine["id"]}, {"offset", 25}, {"limit", 100}}, ada());
  EXPECT_EQ(rest.json()["data"].size(), 5u);
  // nextPath is offset plus limit even past the total: offset 25 with limit 100 gives 125 although
  // only 5 documents remain.
  EXPECT_EQ(rest.json()["pagination"]["nextPath"], "/api/documents.list?limit=100&offset=125");
  const Reply by_title = client().api(
      "documents.list", {{"collectionId", mine["id"]}, {"sort", "title"}, {"direction", "ASC"}, {"limit", 3}}, ada());
  // Titles sort as strings, so "Doc 10" comes before "Doc 2".
  EXPECT_EQ(by_title.json()["data"][0]["title"], "Doc 0");
  EXPECT_EQ(by_title.json()["data"][1]["title"], "Doc 1");
  EXPECT_EQ(by_title.json()["data"][2]["title"], "Doc 10");
  // Advancing the clock gives "Latest" a distinct timestamp, so the default order shows it first.
  ASSERT_EQ(admin("clock/advance", {{"seconds", 1}}).status, 200);
  create_document(ada(), {{"collectionId", mine["id"]}, {"title", "Latest"}});
  const Reply newest = client().api("documents.list", {{"collectionId", mine["id"]}, {"limit", 1}}, ada());
  EXPECT_EQ(newest.json()["data"][0]["title"], "Latest");
  const Reply by_index =
      client().api("documents.list", {{"collectionId", mine["id"]}, {"sort", "index"}, {"limit", 1}}, ada());
  EXPECT_EQ(by_index.json()["data"][0]["title"], "Doc 0");
}

TEST_F(Documents, ListFiltersByParentAndRefusesForeignCollections) {
  const Json child = create_document(ada(), {{"parentDocumentId", kGettingStarted}, {"title", "Child"}});
  // A null parentDocumentId limits the list to top-level documents. A parent id alone, with no
  // collectionId, returns only that parent's children.
  const Reply top = client().api("documents.list", {{"collectionId", kWelcome}, {"parentDocumentId", nullptr}}, ada());
  for (const Json& d : top.json()["data"]) EXPECT_TRUE(d["parentDocumentId"].is_null());
  const Reply under = client().api("documents.list", {{"parentDocumentId", kGettingStarted}}, ada());
  ASSERT_EQ(under.json()["data"].size(), 1u);
  EXPECT_EQ(under.json()["data"][0]["id"], child["id"]);
  // Naming a collection carla() cannot see is 403, but listing with no filter just returns an
  // empty list.
  EXPECT_EQ(client().api("documents.list", {{"collectionId", kWelcome}}, carla()).status, 403);
  EXPECT_EQ(client().api("documents.list", Json::object(), carla()).json()["data"].size(), 0u);
}

TEST_F(Documents, SearchFindsWithSnippets) {
  create_document(ada(), {{"collectionId", kWelcome}, {"title", "Trip"}, {"text", "Pack the tomatoes and a map"}});
  // Both Trip and Groceries mention tomatoes, so bruno() gets two hits. Each hit's context bolds
  // the match with its original case and comes with a numeric ranking and the full document.
  const Reply reply = client().api("documents.search", {{"query", "tomatoes"}}, bruno());
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json hits = reply.json()["data"];
  ASSERT_EQ(hits.size(), 2u);
  for (const Json& hit : hits) {
    const std::string context = hit["context"];
    EXPECT_TRUE(context.find("<b>Tomatoes</b>") != std::string::npos ||
                context.find("<b>tomatoes</b>") != std::string::npos)
        << context;
    EXPECT_TRUE(hit["ranking"].is_number());
    EXPECT_TRUE(hit["document"].contains("text"));
  }
  EXPECT_EQ(reply.json()["pagination"]["total"], 2);
  // carla() gets no hits from documents it cannot see.
  EXPECT_EQ(client().api("documents.search", {{"query", "tomatoes"}}, carla()).json()["data"].size(), 0u);
  // Scoping to kWelcome with "map" leaves only Trip.
  const Reply scoped = client().api("documents.search", {{"query", "map"}, {"collectionId", kWelcome}}, bruno());
  ASSERT_EQ(scoped.json()["data"].size(), 1u);
  EXPECT_EQ(scoped.json()["data"][0]["document"]["title"], "Trip");
  // With no query, every visible document comes back, three here, and without a context snippet.
  const Reply all = client().api("documents.search", Json::object(), bruno());
  EXPECT_EQ(all.json()["data"].size(), 3u);
  EXPECT_FALSE(all.json()["data"][0].contains("context"));
}

}  // namespace
}  // namespace devserver::testing
