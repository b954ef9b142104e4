// The share and member routes against a real devserver: each change is made at Outline with the
// caller's own token, so Outline's refusals come back (and change nothing) and its successes show
// in what Outline then holds.
#include "backend_fixture.hpp"
#include "outline_answer.hpp"

namespace backend::testing {
namespace {

using json = nlohmann::json;

// Helpers that call the backend's routes, or Outline directly, and read back what Outline now
// holds.
class Routes : public BackendTest {
 protected:
  json share_of(const std::string& document_id, const std::string& bearer) {
    // Returns the "share" member of shares/info, which is null while the document has no share.
    const Reply reply = post("shares/info", {{"documentId", document_id}}, bearer);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return json::parse(reply.body)["share"];
  }

  // A document in a private collection of Ada's, which nobody else can see.
  std::string private_document() {
    // The collection is created with Ada's token, so only she is a member. The document is
    // published into it so that memberships can be managed on it.
    const Reply collection = outline_api("collections.create", {{"name", "Private"}}, ada());
    const Reply document = outline_api(
        "documents.create",
        {{"collectionId", collection.json()["data"]["id"]}, {"title", "Plans"}, {"text", "x"}, {"publish", true}}, ada());
    EXPECT_EQ(document.status, 200) << document.body;
    return document.json()["data"]["id"].get<std::string>();
  }

  // Builds a map from userId to permission out of Outline's memberships list, read with Ada's
  // token. A user with no membership is simply absent, so at() on them throws std::out_of_range.
  std::map<std::string, std::string> members(const std::string& method, const std::string& id) {
    const Reply reply = outline_api(method, {{"id", id}}, ada());
    EXPECT_EQ(reply.status, 200) << reply.body;
    std::map<std::string, std::string> permissions;
    for (const auto& membership : reply.json()["data"]["memberships"]) {
      permissions[membership["userId"].get<std::string>()] = membership["permission"].get<std::string>();
    }
    return permissions;
  }

  // The backend passes Outline's own refusal on: the same status, with Outline's message.
  void expect_outline_refusal(const Reply& reply, const std::string& method, const json& body, const std::string& bearer) {
    // Repeats the same call directly at Outline to learn the expected status and message.
    // ASSERT_GE requires Outline to actually refuse, so two successes cannot satisfy the
    // comparison.
    const Reply direct = outline_api(method, body, bearer);
    ASSERT_GE(direct.status, 400) << direct.body;
    EXPECT_EQ(reply.status, direct.status) << reply.body;
    EXPECT_EQ(json::parse(reply.body), json({{"error", direct.json()["message"]}}));
  }
};

TEST_F(Routes, AShareIsCreatedPublishedAndRevoked) {
  EXPECT_TRUE(share_of(kGroceries, ada()).is_null());

  // A new share starts unpublished and is reported under the document's own id.
  const Reply created = post("shares/create", {{"documentId", kGroceries}}, ada());
  ASSERT_EQ(created.status, 200) << created.body;
  const json share = json::parse(created.body)["share"];
  EXPECT_EQ(share["documentId"], kGroceries);
  EXPECT_EQ(share["published"], false);
  EXPECT_EQ(share["url"], outline().url() + "/s/" + share["id"].get<std::string>());
  // Only the four checked keys come back, so any further field in the reply fails this.
  EXPECT_EQ(share.size(), 4u);
  EXPECT_EQ(share_of(kGroceries, ada()), share);

  const Reply published =
      post("shares/update", {{"documentId", kGroceries}, {"shareId", share["id"]}, {"published", true}}, ada());
  ASSERT_EQ(published.status, 200) << published.body;
  EXPECT_EQ(json::parse(published.body)["share"]["published"], true);
  // Bruno reads the same published flag, which shows the change landed at Outline and not just in
  // the reply.
  EXPECT_EQ(share_of(kGroceries, bruno())["published"], true);

  const Reply revoked = post("shares/revoke", {{"documentId", kGroceries}, {"shareId", share["id"]}}, ada());
  ASSERT_EQ(revoked.status, 200) << revoked.body;
  // Revoking answers with a bare success object, and afterwards shares/info reports no share
  // again.
  EXPECT_EQ(json::parse(revoked.body), json({{"success", true}}));
  EXPECT_TRUE(share_of(kGroceries, ada()).is_null());
}

TEST_F(Routes, ShareChangesOutlineRefusesChangeNothing) {
  // Carla is in another team: Outline refuses her every share call on Lakeside's document.
  expect_outline_refusal(post("shares/create", {{"documentId", kGroceries}}, carla()), "shares.create",
                         {{"documentId", kGroceries}}, carla());
  EXPECT_TRUE(share_of(kGroceries, ada()).is_null());

  const json share = json::parse(post("shares/create", {{"documentId", kGroceries}}, ada()).body)["share"];
  // The refusal expected for update and revoke is the one Outline gives Carla for shares.info, so
  // her calls are stopped when the document's share is looked up.
  expect_outline_refusal(
      post("shares/update", {{"documentId", kGroceries}, {"shareId", share["id"]}, {"published", true}}, carla()),
      "shares.info", {{"documentId", kGroceries}}, carla());
  expect_outline_refusal(post("shares/revoke", {{"documentId", kGroceries}, {"shareId", share["id"]}}, carla()),
                         "shares.info", {{"documentId", kGroceries}}, carla());
  // The share Ada created is unchanged after Carla's refused calls.
  EXPECT_EQ(share_of(kGroceries, ada()), share);
}

TEST_F(Routes, AShareIsChangedOnlyThroughItsOwnDocument) {
  const json share = json::parse(post("shares/create", {{"documentId", kGroceries}}, ada()).body)["share"];
  // Each case names a share that is not the document's: a real share under another document, or a
  // share id that does not exist. All three get the same 404 and message.
  for (const auto& [route, body] : std::vector<std::pair<std::string, json>>{
           {"shares/update", {{"documentId", kGettingStarted}, {"shareId", share["id"]}, {"published", true}}},
           {"shares/revoke", {{"documentId", kGettingStarted}, {"shareId", share["id"]}}},
           {"shares/revoke", {{"documentId", kGroceries}, {"shareId", "5eed0000-0000-4000-8000-00000000ffff"}}},
       }) {
    const Reply reply = post(route, body, ada());
    EXPECT_EQ(reply.status, 404) << route << " " << reply.body;
    EXPECT_EQ(json::parse(reply.body), json({{"error", "That share does not belong to this document."}}));
  }
  EXPECT_EQ(share_of(kGroceries, ada()), share);
}

TEST_F(Routes, DocumentMembersAreAddedChangedAndRemoved) {
  const std::string plans = private_document();
  // Adding an existing member again with another permission replaces the permission; the call does
  // not fail.
  ASSERT_EQ(post("members/add", {{"documentId", plans}, {"userId", kBruno}, {"permission", "read"}}, ada()).status, 200);
  EXPECT_EQ(members("documents.memberships", plans).at(kBruno), "read");
  ASSERT_EQ(post("members/add", {{"documentId", plans}, {"userId", kBruno}, {"permission", "read_write"}}, ada()).status,
            200);
  EXPECT_EQ(members("documents.memberships", plans).at(kBruno), "read_write");

  // Refused by Outline: Bruno may not manage Ada's document, Carla cannot even see it, and nobody
  // invites themselves.
  const json add_carla = {{"id", plans}, {"userId", kCarla}, {"permission", "read"}};
  expect_outline_refusal(post("members/add", {{"documentId", plans}, {"userId", kCarla}, {"permission", "read"}}, bruno()),
                         "documents.add_user", add_carla, bruno());
  expect_outline_refusal(post("members/remove", {{"documentId", plans}, {"userId", kBruno}}, carla()),
                         "documents.remove_user", {{"id", plans}, {"userId", kBruno}}, carla());
  // The self-invite is refused with its own 400 message, and Bruno's permission is left as it was.
  const Reply yourself = post("members/add", {{"documentId", plans}, {"userId", kAda}, {"permission", "read"}}, ada());
  EXPECT_EQ(yourself.status, 400);
  EXPECT_EQ(json::parse(yourself.body), json({{"error", "You cannot invite yourself"}}));
  EXPECT_EQ(members("documents.memberships", plans).at(kBruno), "read_write");

  ASSERT_EQ(post("members/remove", {{"documentId", plans}, {"userId", kBruno}}, ada()).status, 200);
  EXPECT_FALSE(members("documents.memberships", plans).contains(kBruno));
}

TEST_F(Routes, CollectionMembersAreAddedAndRemoved) {
  const Reply collection = outline_api("collections.create", {{"name", "Team plans"}}, ada());
  const std::string id = collection.json()["data"]["id"];
  const json add = {{"collectionId", id}, {"userId", kBruno}, {"permission", "read_write"}};
  ASSERT_EQ(post("collections/members/add", add, ada()).status, 200);
  EXPECT_EQ(members("collections.memberships", id).at(kBruno), "read_write");

  // Bruno has read_write but may not remove Ada; the check that follows shows she is still a
  // member.
  expect_outline_refusal(post("collections/members/remove", {{"collectionId", id}, {"userId", kAda}}, bruno()),
                         "collections.remove_user", {{"id", id}, {"userId", kAda}}, bruno());
  EXPECT_TRUE(members("collections.memberships", id).contains(kAda));

  // Ada removing Bruno succeeds, and he disappears from the membership map.
  ASSERT_EQ(post("collections/members/remove", {{"collectionId", id}, {"userId", kBruno}}, ada()).status, 200);
  EXPECT_FALSE(members("collections.memberships", id).contains(kBruno));
}

TEST_F(Routes, PermissionsAreReadOrReadWrite) {
  const std::string plans = private_document();
  // Four wrong values: an unknown name, null, a number, and the right name in the wrong case. The
  // comparison is exact, so each is refused with the same 400 on both routes.
  for (const json& permission : {json("admin"), json(nullptr), json(1), json("READ")}) {
    for (const auto& [route, id_field] : {std::pair{"members/add", "documentId"}, {"collections/members/add", "collectionId"}}) {
      const Reply reply = post(route, {{id_field, plans}, {"userId", kBruno}, {"permission", permission}}, ada());
      EXPECT_EQ(reply.status, 400) << route << " " << permission;
      EXPECT_EQ(json::parse(reply.body), json({{"error", "permission must be \"read\" or \"read_write\"."}}));
    }
  }
  // None of the refused calls added Bruno to the document.
  EXPECT_FALSE(members("documents.memberships", plans).contains(kBruno));
}

// A token from before sharing went through the backend lacks the scopes; Outline refuses it and
// the backend says what to do.
TEST_F(Routes, AnOldSignInIsToldToSignInAgain) {
  // A token issued with kOldAppScope for Ada, which lacks the scopes that the share and member
  // calls need.
  const std::string& old = token(kAdaEmail, kOldAppScope);
  const std::string plans = private_document();
  // Each call is expected to stop at the missing scope, so the ids need not be valid. The document
  // id stands in as a share id and as a collection id.
  const std::vector<std::pair<std::string, json>> calls = {
      {"shares/info", {{"documentId", kGroceries}}},
      {"shares/create", {{"documentId", kGroceries}}},
      {"shares/update", {{"documentId", kGroceries}, {"shareId", kGroceries}, {"published", true}}},
      {"shares/revoke", {{"documentId", kGroceries}, {"shareId", kGroceries}}},
      {"members/add", {{"documentId", plans}, {"userId", kBruno}, {"permission", "read"}}},
      {"members/remove", {{"documentId", plans}, {"userId", kBruno}}},
      {"collections/members/add", {{"collectionId", plans}, {"userId", kBruno}, {"permission", "read"}}},
      {"collections/members/remove", {{"collectionId", plans}, {"userId", kBruno}}},
  };
  for (const auto& [route, body] : calls) {
    const Reply reply = post(route, body, old);
    EXPECT_EQ(reply.status, 403) << route << " " << reply.body;
    EXPECT_EQ(json::parse(reply.body), json({{"error", kScopeMissing}})) << route;
  }
  // The live ticket needs auth.info only, which the old sign-in has.
  EXPECT_EQ(post("live/ticket", json::object(), old).status, 200);
}

TEST_F(Routes, CallersAndBodiesAreChecked) {
  struct Case {
    std::string method;
    std::string route;
    std::string body;
    std::string bearer;
    int status;
    std::string error;
  };
  // Taken by reference to Ada's token and used as the bearer for every signed-in case.
  const std::string& token = ada();
  // The cases check, in order: a missing or forged token, bodies that are not JSON or not an
  // object, missing or empty required fields, unknown paths, and the wrong HTTP method.
  const std::vector<Case> cases = {
      {"POST", "shares/info", R"({"documentId":"x"})", "", 401,
       "Sign in to Outline first: the request carries no access token."},
      {"POST", "shares/info", R"({"documentId":"x"})", "ol_at_forged", 401, kSignInAgain},
      {"POST", "live/ticket", "{}", "ol_at_forged", 401, kSignInAgain},
      {"POST", "shares/info", R"({"documentId":)", token, 400, "The request body is not valid JSON."},
      {"POST", "shares/info", R"(["x"])", token, 400, "The request body must be a JSON object."},
      {"POST", "shares/info", "null", token, 400, "documentId is required."},
      {"POST", "shares/info", R"({"documentId":""})", token, 400, "documentId is required."},
      {"POST", "shares/update", R"({"documentId":"x","shareId":"y"})", token, 400, "published must be true or false."},
      {"POST", "members/add", R"({"documentId":"x","permission":"read"})", token, 400, "userId is required."},
      {"POST", "shares/delete", "{}", token, 404, "There is nothing at /tarn/shares/delete."},
      {"POST", "share/info", "{}", token, 404, "There is nothing at /tarn/share/info."},
      {"GET", "shares/info", "", token, 405, "Use POST for /tarn/shares/info."},
      {"GET", "webhook", "", "", 405, "Use POST for /tarn/webhook."},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/json"}};
    // An empty bearer sends no Authorization header at all, which gets the message distinct from
    // the forged-token one.
    if (!c.bearer.empty()) headers.emplace_back("Authorization", "Bearer " + c.bearer);
    const Reply reply = backend_client().request(c.method, "/tarn/" + c.route, c.body, headers);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.route << " " << c.body;
    // Parsing with exceptions turned off yields a discarded value for a non-JSON body, so such a
    // reply fails the comparison instead of throwing.
    EXPECT_EQ(json::parse(reply.body, nullptr, false), json({{"error", c.error}})) << c.route << " " << c.body;
  }
  // A path outside /tarn/ is answered with 404.
  const Reply outside = backend_client().request("GET", "/api/auth.info");
  EXPECT_EQ(outside.status, 404);
}

}  // namespace
}  // namespace backend::testing
