// A real devserver on an ephemeral loopback port, in memory with the demo seed, for the
// contract tests; plus the fixture they share.
#pragma once

#include "http_client.hpp"
#include "app.hpp"
#include "http_server.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace devserver::testing {

// Seeded demo identities.
inline const std::string kLakeside = "5eed0000-0000-4000-8000-000000000001";
inline const std::string kAda = "5eed0000-0000-4000-8000-000000000101";
inline const std::string kBruno = "5eed0000-0000-4000-8000-000000000102";
inline const std::string kCarla = "5eed0000-0000-4000-8000-000000000201";
inline const std::string kWelcome = "5eed0000-0000-4000-8000-000000001001";
inline const std::string kGettingStarted = "5eed0000-0000-4000-8000-000000002001";
inline const std::string kGroceries = "5eed0000-0000-4000-8000-000000002002";
inline const std::string kClientId = "tarndesktopdevclient";
inline const std::string kRedirectUri = "http://127.0.0.1:53682/oauth";

// The 19 route scopes the desktop app asks for.
inline const std::string kAppScope =
    "/api/auth.info /api/collections.list /api/collections.create /api/collections.documents /api/documents.info "
    "/api/documents.list /api/documents.search /api/documents.create /api/documents.update /api/documents.delete "
    "/api/collections.delete /api/documents.memberships /api/collections.memberships /api/userMemberships.list "
    "/api/users.list /api/attachments.create /api/attachments.redirect /api/files.create /api/files.get";

struct Pkce {
  std::string verifier;
  std::string challenge;
};
Pkce make_pkce();

class TestServer {
 public:
  static Options memory_options();
  explicit TestServer(Options options = memory_options());
  ~TestServer();

  int port() const { return server_->port(); }
  const std::string& url() const { return server_->url(); }
  const std::string& admin_token() const { return server_->admin_token(); }
  HttpClient client() const { return HttpClient(port()); }

  // A token pair minted by the admin endpoint (the same code path as the OAuth grant).
  Json tokens(const std::string& email, const std::string& scope = "read write");
  // The whole browser flow: authorize page, consent as `email`, code exchange with PKCE.
  Json sign_in(const std::string& email, const std::string& scope = kAppScope);
  // Stops serving, then hands the App to `inspect` on this thread.
  void stop_and_inspect(const std::function<void(App&)>& inspect);
  // GET /oauth/authorize with the standard parameters plus `extra` (later ones win).
  Reply authorize(const std::vector<std::pair<std::string, std::string>>& extra);
  // The consent page `page` answered by allowing it as `email` (throws when the page does not
  // offer that user): the redirect back to the client.
  Reply allow(const Reply& page, const std::string& email);
  // POST /oauth/token with the standard authorization_code or refresh_token form.
  Reply exchange_code(const std::string& code, const std::string& verifier);
  Reply refresh(const std::string& refresh_token);

 private:
  std::unique_ptr<DevServer> server_;
};

class DevserverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  virtual Options options() { return TestServer::memory_options(); }

  TestServer& server() { return *server_; }
  HttpClient client() { return server_->client(); }
  // Full-access tokens of the demo users, made on first use.
  const std::string& token_of(const std::string& email);
  const std::string& ada() { return token_of("ada@example.com"); }
  const std::string& bruno() { return token_of("bruno@example.com"); }
  const std::string& carla() { return token_of("carla@example.org"); }
  Reply admin(const std::string& operation, const Json& body = Json::object());

  // Checked helpers: they fail the test when the server refuses.
  Json create_collection(const std::string& token, const std::string& name, const Json& permission = nullptr);
  Json create_document(const std::string& token, const Json& fields);
  Json info(const std::string& token, const std::string& id);

 private:
  std::unique_ptr<TestServer> server_;
  std::map<std::string, std::string> tokens_;
};

// The HTML attribute value after `name="<field>" value="` in a page.
std::string form_field(const std::string& html, const std::string& field);

}  // namespace devserver::testing
