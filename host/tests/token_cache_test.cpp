/*
 * Tests the token cache kept in AppState. current_tokens reads the credential store at most once
 * and caches the answer, and it caches a missing, unreadable or failing item as signed out too.
 * read_tokens_ahead starts that single read on a runtime pool, and a question asked meanwhile
 * waits for it. set_tokens replaces the cache and writes or erases the store item.
 * replace_tokens_if_current swaps only when the cache still holds the given set. The counters of
 * the fixture's MemoryStore let each test check how often the store was touched.
 */
#include "token_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "test_support.h"

namespace tarn {
namespace {

using testing::HostFixture;

const Config config{"http://outline.test", "client", "doc", "http://rich.test"};
// set_a carries all three fields. set_b has only an access token, so its stored form writes nulls,
// as checked in ASecondSetBeforeTheFirstRead below.
const Tokens set_a{"a1", "r1", 100};
const Tokens set_b{"a2", std::nullopt, std::nullopt};

TEST(CurrentTokens, ReadsTheStoreOnceAndCachesTheAnswer) {
  HostFixture f(config, stored_form(set_a));
  EXPECT_EQ(current_tokens(f.state), set_a);
  EXPECT_EQ(current_tokens(f.state), set_a);
  // The second call is answered from the cache, so the atomic read counter stays at one.
  EXPECT_EQ(f.store.reads, 1);
}

TEST(CurrentTokens, NoItemMeansSignedOutAndIsNotLookedUpAgain) {
  HostFixture f(config);
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(f.store.reads, 1);
}

// The item fails to parse. It is treated as signed out, but it is neither erased nor overwritten.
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

// Eight threads race on the first question. All get set_a, yet the store sees a single read, so
// the first read must be shared rather than repeated.
TEST(CurrentTokens, ConcurrentFirstReadsReadTheStoreOnce) {
  HostFixture f(config, stored_form(set_a));
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] { EXPECT_EQ(current_tokens(f.state), set_a); });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(f.store.reads, 1);
}

// A store whose read waits until the test lets it answer, and which notes the reading thread.
class HeldStore final : public CredentialStore {
 public:
  explicit HeldStore(std::string secret) : secret_(std::move(secret)) {}

  // Each call records the calling thread under the lock and wakes wait_for_read, then blocks until
  // release sets open_. The wait gives up the lock, so wait_for_read and release can still take
  // it.
  Result<std::string> read() override {
    std::unique_lock guard(lock_);
    reads += 1;
    reader = std::this_thread::get_id();
    reading.notify_all();
    released_.wait(guard, [this] { return open_; });
    return secret_;
  }
  Result<Unit> write(const std::string&) override { return Unit{}; }
  Result<Unit> erase() override { return Unit{}; }

  void wait_for_read() {
    std::unique_lock guard(lock_);
    reading.wait(guard, [this] { return reads > 0; });
  }
  void release() {
    std::lock_guard guard(lock_);
    open_ = true;
    released_.notify_all();
  }

  int reads = 0;  // guarded by lock_
  // Written in read under lock_. The test reads it only after wait_for_read has returned through
  // the same lock.
  std::thread::id reader;

 private:
  std::mutex lock_;
  std::condition_variable reading, released_;
  bool open_ = false;
  std::string secret_;
};

// Uses HeldStore directly rather than HostFixture so the store read can be held open while a
// question arrives.
TEST(ReadTokensAhead, ReadsOnARuntimeThreadAndTheFirstQuestionWaitsForThatRead) {
  HeldStore store(stored_form(set_a));
  AppState state(config, store);
  boost::asio::thread_pool runtime(1);
  read_tokens_ahead(state, runtime);
  store.wait_for_read();
  EXPECT_NE(store.reader, std::this_thread::get_id());

  std::optional<Tokens> answer;
  std::atomic<bool> answered{false};
  std::thread question([&] {
    answer = current_tokens(state);
    answered = true;
  });
  // Time for the question to reach the cache; it must wait there for the read under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The 50 ms pause only catches a question that returned too early. It cannot prove that the
  // question would have waited longer.
  EXPECT_FALSE(answered);
  store.release();
  question.join();
  // join lets the pool finish the read task before the final checks.
  runtime.join();
  EXPECT_EQ(answer, set_a);
  EXPECT_EQ(current_tokens(state), set_a);
  EXPECT_EQ(store.reads, 1);
}

// Two early reads on a two-thread pool still produce one store read, and later questions use its
// answer.
TEST(ReadTokensAhead, ReadsOnceAndLeavesTheAnswerCached) {
  HostFixture f(config, stored_form(set_a));
  boost::asio::thread_pool runtime(2);
  read_tokens_ahead(f.state, runtime);
  read_tokens_ahead(f.state, runtime);
  runtime.join();
  EXPECT_EQ(f.store.reads, 1);
  EXPECT_EQ(current_tokens(f.state), set_a);
  EXPECT_EQ(f.store.reads, 1);
}

TEST(ReadTokensAhead, AfterASetTheStoreIsNeverRead) {
  HostFixture f(config, stored_form(set_a));
  set_tokens(f.state, set_b);
  boost::asio::thread_pool runtime(1);
  read_tokens_ahead(f.state, runtime);
  runtime.join();
  EXPECT_EQ(f.store.reads, 0);
  EXPECT_EQ(current_tokens(f.state), set_b);
}

// The failure is cached as signed out. Clearing fail afterwards does not cause a second read.
TEST(ReadTokensAhead, AStoreThatCannotBeReadCountsAsSignedOutWithoutASecondTry) {
  HostFixture f(config, stored_form(set_a));
  f.store.fail = true;
  boost::asio::thread_pool runtime(1);
  read_tokens_ahead(f.state, runtime);
  runtime.join();
  f.store.fail = false;
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(f.store.reads, 1);
}

TEST(SetTokens, ASetBeforeTheFirstReadMeansTheStoreIsNeverRead) {
  HostFixture f(config, stored_form(set_a));
  set_tokens(f.state, set_b);
  EXPECT_EQ(current_tokens(f.state), set_b);
  EXPECT_EQ(f.store.reads, 0);
  // The set is written to the store at once, as compact JSON with null for absent fields.
  EXPECT_EQ(f.store.secret(), R"({"access_token":"a2","refresh_token":null,"expires_at":null})");
}

TEST(SetTokens, AFailedWriteKeepsTheSetInMemory) {
  HostFixture f(config);
  f.store.fail = true;
  set_tokens(f.state, set_a);
  EXPECT_EQ(current_tokens(f.state), set_a);
  EXPECT_EQ(f.store.writes, 1);
}

// Clearing calls erase even when nothing is stored. The second MemoryStore erase returns an error,
// which set_tokens tolerates, so erases counts both calls.
TEST(SetTokens, ClearingDeletesTheItemAndToleratesNone) {
  HostFixture f(config, stored_form(set_a));
  set_tokens(f.state, std::nullopt);
  EXPECT_EQ(f.store.secret(), std::nullopt);
  set_tokens(f.state, std::nullopt);
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(f.store.erases, 2);
}

// Which of the 16 sets wins is not fixed. Only the agreement between the store item and the cache
// is checked.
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

// set_a differs from the cached set_b, so nothing changes. Passing set_b matches, so the cache
// becomes empty and the store item is erased.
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
