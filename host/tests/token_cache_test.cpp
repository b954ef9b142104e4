#include "token_cache.h"

#include <gtest/gtest.h>

#include <thread>

#include "test_support.h"

namespace tarn {
namespace {

using testing::HostFixture;

const Config config{"http://outline.test", "client", "doc", "http://rich.test"};
const Tokens set_a{"a1", "r1", 100};
const Tokens set_b{"a2", std::nullopt, std::nullopt};

TEST(CurrentTokens, ReadsTheStoreOnceAndCachesTheAnswer) {
  HostFixture f(config, stored_form(set_a));
  EXPECT_EQ(current_tokens(f.state), set_a);
  EXPECT_EQ(current_tokens(f.state), set_a);
  EXPECT_EQ(f.store.reads, 1);
}

TEST(CurrentTokens, NoItemMeansSignedOutAndIsNotLookedUpAgain) {
  HostFixture f(config);
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(f.store.reads, 1);
}

TEST(CurrentTokens, UnreadableItemCountsAsSignedOutAndStaysStored) {
  HostFixture f(config, std::string("not json"));
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(f.store.secret(), "not json");
  EXPECT_EQ(f.store.erases, 0);
}

TEST(CurrentTokens, AFailingStoreCountsAsSignedOut) {
  HostFixture f(config, stored_form(set_a));
  f.store.fail = true;
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
}

TEST(CurrentTokens, ConcurrentFirstReadsReadTheStoreOnce) {
  HostFixture f(config, stored_form(set_a));
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] { EXPECT_EQ(current_tokens(f.state), set_a); });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(f.store.reads, 1);
}

TEST(SetTokens, ASetBeforeTheFirstReadMeansTheStoreIsNeverRead) {
  HostFixture f(config, stored_form(set_a));
  set_tokens(f.state, set_b);
  EXPECT_EQ(current_tokens(f.state), set_b);
  EXPECT_EQ(f.store.reads, 0);
  EXPECT_EQ(f.store.secret(), R"({"access_token":"a2","refresh_token":null,"expires_at":null})");
}

TEST(SetTokens, AFailedWriteKeepsTheSetInMemory) {
  HostFixture f(config);
  f.store.fail = true;
  set_tokens(f.state, set_a);
  EXPECT_EQ(current_tokens(f.state), set_a);
  EXPECT_EQ(f.store.writes, 1);
}

TEST(SetTokens, ClearingDeletesTheItemAndToleratesNone) {
  HostFixture f(config, stored_form(set_a));
  set_tokens(f.state, std::nullopt);
  EXPECT_EQ(f.store.secret(), std::nullopt);
  set_tokens(f.state, std::nullopt);
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(f.store.erases, 2);
}

TEST(SetTokens, OverlappingCallsLeaveTheStoreEqualToTheCache) {
  HostFixture f(config);
  std::vector<std::thread> writers;
  for (int i = 0; i < 16; ++i) {
    writers.emplace_back([&, i] {
      set_tokens(f.state, Tokens{"a" + std::to_string(i), std::nullopt, std::nullopt});
    });
  }
  for (auto& writer : writers) writer.join();
  ASSERT_TRUE(f.store.secret());
  EXPECT_EQ(parse_stored_form(*f.store.secret()), current_tokens(f.state));
}

TEST(ReplaceTokensIfCurrent, LeavesANewerSetAlone) {
  HostFixture f(config);
  set_tokens(f.state, set_b);
  EXPECT_FALSE(replace_tokens_if_current(f.state, set_a, std::nullopt));
  EXPECT_EQ(current_tokens(f.state), set_b);
  EXPECT_TRUE(replace_tokens_if_current(f.state, set_b, std::nullopt));
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(f.store.secret(), std::nullopt);
}

}  // namespace
}  // namespace tarn
