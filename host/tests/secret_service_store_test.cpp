// The credential store against a real Secret Service. The test program runs three times, through
// run-with-secret-service.sh: with an unlocked gnome-keyring, with a locked one, and with none.
// TARN_SECRET_SERVICE names the situation, so each case knows what to expect.
#include "secret_service_store.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "test_support.h"
#include "token_cache.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr auto limit = 1500ms;

std::string situation() {
  const char* value = std::getenv("TARN_SECRET_SERVICE");
  return value ? value : "";
}

// Runs a shell command and returns what it printed.
std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 256> chunk;
  while (pipe && fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
  return out;
}

class SecretServiceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (situation() != "unlocked") GTEST_SKIP() << "needs an unlocked keyring";
  }
  SecretServiceStore store{limit};
};

TEST_F(SecretServiceStoreTest, WritesReadsAndErasesTheItem) {
  EXPECT_FALSE(store.read());
  ASSERT_TRUE(store.write("secret-1"));
  EXPECT_EQ(*store.read(), "secret-1");
  ASSERT_TRUE(store.write("secret-2"));  // replaces the secret of the same item
  EXPECT_EQ(*store.read(), "secret-2");
  EXPECT_TRUE(store.erase());
  EXPECT_FALSE(store.read());
  EXPECT_FALSE(store.erase());
}

TEST_F(SecretServiceStoreTest, TheItemCarriesTheServiceAndAccountNames) {
  ASSERT_TRUE(store.write("visible"));
  EXPECT_EQ(run("secret-tool lookup service tarn-desktop account outline-oauth"), "visible");
  run("printf other | secret-tool store --label=x service tarn-desktop account outline-oauth");
  EXPECT_EQ(*store.read(), "other");
}

TEST_F(SecretServiceStoreTest, TokensSurviveARestartAndSignOutDeletesThem) {
  Tokens tokens{"a1", "r1", 1700000000};
  {
    AppState first(Config{}, store);
    set_tokens(first, tokens);
  }
  {
    SecretServiceStore fresh{limit};
    AppState second(Config{}, fresh);
    EXPECT_EQ(current_tokens(second), tokens);
    set_tokens(second, std::nullopt);
  }
  EXPECT_EQ(run("secret-tool lookup service tarn-desktop account outline-oauth"), "");
  AppState third(Config{}, store);
  EXPECT_EQ(current_tokens(third), std::nullopt);
}

TEST_F(SecretServiceStoreTest, AnUnreadableItemMeansSignedOutAndIsKept) {
  run("printf 'not json' | secret-tool store --label=x service tarn-desktop account outline-oauth");
  AppState state(Config{}, store);
  EXPECT_EQ(current_tokens(state), std::nullopt);
  EXPECT_EQ(*store.read(), "not json");
}

// Without a usable keyring every call fails within the time limit, and the user is signed out.
class UnavailableSecretService : public ::testing::Test {
 protected:
  void SetUp() override {
    if (situation() == "unlocked" || situation().empty()) GTEST_SKIP() << "needs a missing or locked keyring";
  }
};

TEST_F(UnavailableSecretService, EveryCallFailsOrFinishesWithinItsTimeLimit) {
  SecretServiceStore store{limit};
  auto started = std::chrono::steady_clock::now();
  AppState state(Config{}, store);
  EXPECT_EQ(current_tokens(state), std::nullopt);
  set_tokens(state, Tokens{"a1", std::nullopt, std::nullopt});
  EXPECT_EQ(current_tokens(state), (Tokens{"a1", std::nullopt, std::nullopt}));
  set_tokens(state, std::nullopt);
  // Three store calls, each bounded by the limit plus the one-second grace of an abandoned call.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3 * (limit + 1s));
}

TEST_F(UnavailableSecretService, ReadingFailsWithADescription) {
  if (situation() != "absent") GTEST_SKIP() << "only without any Secret Service";
  SecretServiceStore store{limit};
  auto started = std::chrono::steady_clock::now();
  auto secret = store.read();
  ASSERT_FALSE(secret);
  EXPECT_FALSE(secret.error().empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, limit);
}

}  // namespace
}  // namespace tarn
