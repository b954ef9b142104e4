// The backend under test next to a real devserver (in memory, demo seed) whose webhook deliveries
// go to it, signed with a shared secret; plus the calls the tests make to both.
#pragma once

#include "backend_server.hpp"
#include "live_client.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace backend::testing {

using devserver::testing::HttpClient;
using devserver::testing::Reply;
using devserver::testing::TestServer;
using devserver::testing::kAda;
using devserver::testing::kBruno;
using devserver::testing::kCarla;
using devserver::testing::kGettingStarted;
using devserver::testing::kGroceries;
using devserver::testing::kLakeside;

inline const std::string kHillside = "5eed0000-0000-4000-8000-000000000002";
inline const std::string kWebhookSecret = "whsec-backend-tests";
inline const std::string kAdaEmail = "ada@example.com";
inline const std::string kBrunoEmail = "bruno@example.com";
inline const std::string kCarlaEmail = "carla@example.org";
// What the desktop app asks for: the 19 route scopes, then the 8 that sharing needs.
inline const std::string kShareScopes =
    "/api/shares.info /api/shares.create /api/shares.update /api/shares.revoke /api/documents.add_user "
    "/api/documents.remove_user /api/collections.add_user /api/collections.remove_user";
inline const std::string kAppScope = devserver::testing::kAppScope + " " + kShareScopes;
// What it asked for before sharing went through the backend.
inline const std::string kOldAppScope = devserver::testing::kAppScope;

// The options of a backend in front of the Outline at `outline_url`.
Options backend_options(const std::string& outline_url, int port);

// `secret`'s Outline-Signature for `body` signed at `timestamp_ms`.
std::string outline_signature(const std::string& secret, std::int64_t timestamp_ms, const std::string& body);
std::int64_t now_ms();

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Changes to the backend's options before it starts.
  virtual void adjust(Options&) {}

  TestServer& outline() { return *outline_; }
  Backend& backend() { return *backend_; }
  HttpClient backend_client() const { return HttpClient(backend_->port()); }

  // A token of `email` with `scope`, minted by the devserver and kept for the test.
  const std::string& token(const std::string& email, const std::string& scope = kAppScope);
  const std::string& ada() { return token(kAdaEmail); }
  const std::string& bruno() { return token(kBrunoEmail); }
  const std::string& carla() { return token(kCarlaEmail); }

  // POST /tarn/<route> with a JSON body and, when given, a bearer token.
  Reply post(const std::string& route, const nlohmann::json& body, const std::string& token);
  // The same call made at Outline directly, for comparison.
  Reply outline_api(const std::string& method, const nlohmann::json& body, const std::string& token);
  // A live ticket of the token's user (the test fails without one).
  std::string ticket(const std::string& token);
  // An open live socket of the token's user whose "hello" has been read.
  std::unique_ptr<LiveClient> live(const std::string& token);
  // POST /tarn/webhook with `body`, signed as given (no header when `signature` is empty).
  Reply deliver(const std::string& body, const std::string& signature);
  Reply deliver_signed(const std::string& body, const std::string& secret = kWebhookSecret);

 private:
  std::unique_ptr<TestServer> outline_;
  std::unique_ptr<Backend> backend_;
  std::map<std::string, std::string> tokens_;
};

// An Outline-style delivery envelope.
std::string delivery_body(const std::string& event, const std::string& actor_id, const std::string& subscription_id,
                          const std::string& padding = "");

}  // namespace backend::testing
