/*
 * Tests the scope rules through their public functions. A parameterised table pairs a scope string
 * with an API method and the access decision it expects. A second test covers which single items
 * are well-formed and which scope strings an OAuth client may ask for.
 */
#include "scopes.hpp"

#include <gtest/gtest.h>

namespace devserver::scopes {
namespace {

// One table row. `scope` is the raw, space-separated string and is split before checking.
// `allowed` is the expected result of can_access.
struct AccessCase {
  const char* scope;
  const char* method;
  bool allowed;
};

class ScopeAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(ScopeAccess, FollowsOutlinesRules) {
  // Streaming the scope and the method makes a failing row name itself among the many
  // instantiations.
  EXPECT_EQ(can_access(split(GetParam().scope), GetParam().method), GetParam().allowed)
      << GetParam().scope << " -> " << GetParam().method;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScopeAccess,
    ::testing::Values(AccessCase{"/api/documents.info", "documents.info", true},
                      AccessCase{"/api/documents.info", "documents.update", false},
                      AccessCase{"/api/documents.*", "documents.update", true},
                      AccessCase{"/api/*.info", "collections.info", true},
                      AccessCase{"/api/*.info", "collections.list", false},
                      AccessCase{"read", "auth.info", true}, AccessCase{"read", "documents.search", true},
                      AccessCase{"read", "userMemberships.list", true},
                      AccessCase{"read", "attachments.redirect", true},
                      AccessCase{"read", "documents.update", false}, AccessCase{"read", "shares.create", false},
                      AccessCase{"create", "documents.create", true}, AccessCase{"create", "documents.list", false},
                      AccessCase{"write", "documents.delete", true}, AccessCase{"write", "shares.revoke", true},
                      AccessCase{"documents:read", "documents.list", true},
                      AccessCase{"documents:read", "collections.list", false},
                      AccessCase{"documents:read", "auth.info", false},
                      AccessCase{"documents:write", "documents.add_user", true},
                      AccessCase{"", "auth.info", false},
                      AccessCase{"/api/auth.info /api/documents.update", "documents.update", true},
                      AccessCase{"/api/auth.info /api/documents.update", "shares.info", false}));

TEST(ScopeFormat, ValidatesItemsAndRefusesCatchAllsForOAuth) {
  for (const char* good : {"read", "write", "create", "documents:read", "/api/documents.info", "/api/*.list",
                           "/api/documents.*"}) {
    EXPECT_TRUE(is_valid_item(good)) << good;
  }
  // These fail in turn for an unknown bare word, an unknown action after the colon, a route
  // without a dot, a route without the /api/ prefix, a hyphen in the name, and an empty namespace.
  for (const char* bad : {"admin", "documents:delete", "/api/documents", "documents.info", "/api/doc-s.info", ":read"}) {
    EXPECT_FALSE(is_valid_item(bad)) << bad;
  }
  EXPECT_TRUE(valid_for_oauth("read write /api/documents.info"));
  // A catch-all is refused for OAuth even when it sits beside valid items, and one unknown item
  // fails the whole string.
  EXPECT_FALSE(valid_for_oauth("*"));
  EXPECT_FALSE(valid_for_oauth("read /api/*.*"));
  EXPECT_FALSE(valid_for_oauth("read bogus"));
  // Spaces, tabs and newlines all separate items, and empty pieces are dropped.
  EXPECT_EQ(split("  a \t b\n c "), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace devserver::scopes
