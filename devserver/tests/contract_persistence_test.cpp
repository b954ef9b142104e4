// Persistence between runs in a SQLite file, seed files, and start-up failures.
#include "test_server.hpp"

#include <filesystem>
#include <fstream>

namespace devserver::testing {
namespace {

// Gives each test its own scratch directory under the system temp path and deletes it with all its
// contents on destruction. The name joins the process id and a per-process counter, so two
// TempDirs made in one run (counter 0, then 1) get different paths.
class TempDir {
 public:
  TempDir() : path_(std::filesystem::temp_directory_path() / ("devserver-test-" + std::to_string(::getpid()) + "-" +
                                                             std::to_string(counter_++))) {
    std::filesystem::create_directories(path_);
  }
  // Locals are destroyed in reverse order, so a server declared after the TempDir in the same
  // scope shuts down before its directory is removed.
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string str() const { return path_.string(); }
  std::string file(const std::string& name, const std::string& content) const {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete on disk before its path is returned.
    std::ofstream(path_ / name) << content;
    return (path_ / name).string();
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Both persistence tests build two servers from these same options, so the second one opens the
// data directory the first one left behind. The "demo" seed is named on both starts.
Options on_disk(const std::string& dir) {
  Options o;
  o.port = 0;
  o.data_dir = dir;
  o.seed = "demo";
  return o;
}

// The first server lives only inside the braces, so it is gone before the second opens the same
// directory. If the seed were applied again on the second start, kGroceries would hold its seeded
// text instead of "changed", and the last check would fail.
TEST(Persistence, DocumentsSurviveARestartAndTheSeedIsNotReapplied) {
  const TempDir dir;
  std::string id;
  {
    TestServer first(on_disk(dir.str()));
    const std::string token = first.tokens("ada@example.com")["access_token"];
    const Reply created = first.client().api(
        "documents.create", {{"title", "Kept"}, {"text", "still here"}, {"collectionId", kWelcome}, {"publish", true}},
        token);
    ASSERT_EQ(created.status, 200) << created.body;
    id = created.json()["data"]["id"];
    ASSERT_EQ(first.client().api("documents.update", {{"id", kGroceries}, {"text", "changed"}}, token).status, 200);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.str() + "/devserver.sqlite"));
  TestServer second(on_disk(dir.str()));
  const std::string token = second.tokens("ada@example.com")["access_token"];
  const Reply kept = second.client().api("documents.info", {{"id", id}}, token);
  ASSERT_EQ(kept.status, 200);
  EXPECT_EQ(kept.json()["data"]["text"], "still here");
  EXPECT_EQ(second.client().api("documents.info", {{"id", kGroceries}}, token).json()["data"]["text"], "changed");
}

// The token is issued by the first server and presented only to the second, so a 200 shows the
// token was kept in the data directory.
TEST(Persistence, TokensOutliveARestart) {
  const TempDir dir;
  std::string access;
  {
    TestServer first(on_disk(dir.str()));
    access = first.tokens("bruno@example.com")["access_token"];
  }
  TestServer second(on_disk(dir.str()));
  EXPECT_EQ(second.client().api("auth.info", Json::object(), access).status, 200);
}

// The seed has one team with an admin and a viewer, and one collection the viewer reaches only
// through a read membership. In it are a published top document and an unpublished child. The
// viewer must see only the top document, with its "- one" list normalised to "* one".
TEST(SeedFile, AddsItsTeamsUsersCollectionsAndDocuments) {
  const TempDir dir;
  const std::string seed = dir.file("seed.json", R"({
    "teams": [{
      "name": "Acme", "memberEmailsVisible": false,
      "users": [
        {"name": "Olga", "email": "olga@acme.test", "role": "admin"},
        {"id": "0a0a0000-0000-4000-8000-000000000002", "name": "Pim", "email": "pim@acme.test", "role": "viewer"}
      ],
      "collections": [{
        "name": "Private", "createdBy": "olga@acme.test",
        "members": [{"user": "pim@acme.test", "permission": "read"}],
        "documents": [{"title": "Top", "text": "- one\n", "createdBy": "olga@acme.test",
                       "children": [{"title": "Below", "createdBy": "olga@acme.test", "publish": false}]}]
      }]
    }]
  })");
  Options o = TestServer::memory_options();
  o.seed = seed;
  TestServer server(o);
  const std::string pim = server.tokens("pim@acme.test")["access_token"];
  const Reply collections = server.client().api("collections.list", Json::object(), pim);
  ASSERT_EQ(collections.json()["data"].size(), 1u);
  // A null permission shows the viewer's access comes from the membership, not from a
  // collection-wide permission.
  EXPECT_TRUE(collections.json()["data"][0]["permission"].is_null());
  const Reply docs = server.client().api("documents.list", Json::object(), pim);
  ASSERT_EQ(docs.json()["data"].size(), 1u);
  EXPECT_EQ(docs.json()["data"][0]["text"], "* one");
  EXPECT_EQ(docs.json()["policies"][0]["abilities"]["update"], false);  // a viewer only reads
  const Reply users = server.client().api("users.list", Json::object(), pim);
  // The viewer is the user with the fixed id, and the team hides member emails, so the only email
  // in the list should be the viewer's own.
  for (const Json& u : users.json()["data"]) {
    EXPECT_EQ(u.contains("email"), u["id"] == "0a0a0000-0000-4000-8000-000000000002") << u.dump();
  }
  // Only this seed's people exist.
  EXPECT_EQ(server.client().admin("tokens", {{"user", "ada@example.com"}}, server.admin_token()).status, 404);
}

// Each row is a seed that must stop start-up. An empty seed means point at a file that does not
// exist, and problem is a substring the error message must contain.
struct BadStart {
  const char* name;
  std::string seed;
  const char* problem;
};

class StartFailures : public ::testing::TestWithParam<BadStart> {};

TEST_P(StartFailures, NameTheProblem) {
  const TempDir dir;
  Options o = TestServer::memory_options();
  // A missing path is used rather than an empty seed string, so the "cannot read" error comes from
  // the file being absent.
  o.seed = GetParam().seed.empty() ? dir.str() + "/missing.json" : dir.file("seed.json", GetParam().seed);
  try {
    // Constructs DevServer directly, without TestServer, so the exception from the constructor
    // reaches this catch.
    DevServer server(o);
    FAIL() << "started with a bad seed";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().problem), std::string::npos) << error.what();
  }
}

// The lambda turns each row's name into the test's suffix, for example
// StartFailures/NameTheProblem/Table.BadId.
INSTANTIATE_TEST_SUITE_P(
    Table, StartFailures,
    ::testing::Values(BadStart{"MissingFile", "", "cannot read"}, BadStart{"NotJson", "{teams", "not valid JSON"},
                      BadStart{"NoName", R"({"teams":[{"users":[]}]})", "teams[0].name is required"},
                      BadStart{"BadRole", R"({"teams":[{"name":"A","users":[{"name":"x","email":"x@a","role":"boss"}]}]})",
                               "teams[0].users[0].role"},
                      BadStart{"UnknownCreator",
                               R"({"teams":[{"name":"A","collections":[{"name":"c","createdBy":"nobody@a"}]}]})",
                               "createdBy names no user"},
                      BadStart{"BadId", R"({"teams":[{"id":"team-1","name":"A"}]})", "must be a UUID"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, AutoApproveNeedsAKnownUser) {
  Options o = TestServer::memory_options();
  o.auto_approve = "nobody@example.com";
  // An auto_approve email that matches no user must fail during construction, not later.
  EXPECT_THROW(DevServer{o}, std::runtime_error);
}

// With verbatim set, the dash bullet, CRLF and trailing blank lines come back exactly as sent,
// where the seed test above shows text being normalised.
TEST(StartUp, VerbatimStoresTextUnchanged) {
  Options o = TestServer::memory_options();
  o.verbatim = true;
  TestServer server(o);
  const std::string token = server.tokens("ada@example.com")["access_token"];
  const Reply created = server.client().api(
      "documents.create", {{"title", "V"}, {"text", "- x\r\n\n\n"}, {"collectionId", kWelcome}, {"publish", true}}, token);
  EXPECT_EQ(created.json()["data"]["text"], "- x\r\n\n\n");
}

}  // namespace
}  // namespace devserver::testing
