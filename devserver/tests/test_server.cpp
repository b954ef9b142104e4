/*
 * Starts a real DevServer for each test, in memory with the demo seed, and drives it over HTTP
 * through HttpClient. Tokens come either from the admin endpoint or from the browser OAuth flow.
 * That flow needs its steps in order: authorize returns the consent page, allow answers it with a
 * redirect carrying a code, and exchange_code trades that code plus the PKCE verifier for tokens.
 * DevserverTest builds a fresh TestServer in SetUp and caches one access token per e-mail for the
 * rest of that test.
 */
#include "test_server.hpp"

#include "crypto.hpp"

namespace devserver::testing {

Pkce make_pkce() {
  // The verifier is 64 characters from the unreserved set. The challenge is the base64url of the
  // verifier's raw SHA-256 digest, which the S256 method expects.
  const std::string verifier =
      crypto::random_string(64, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
  return {verifier, crypto::base64url(crypto::sha256_raw(verifier))};
}

Options TestServer::memory_options() {
  Options options;
  // Port 0 lets the system pick a free port. port() reports the one actually bound.
  options.port = 0;
  options.memory = true;
  options.seed = "demo";
  return options;
}

TestServer::TestServer(Options options) : server_(std::make_unique<DevServer>(std::move(options))) {
  server_->start();
}

TestServer::~TestServer() { server_->stop(); }

void TestServer::stop_and_inspect(const std::function<void(App&)>& inspect) {
  // The server is stopped before `inspect` runs, so no request handler touches the App while the
  // test reads it.
  server_->stop();
  inspect(server_->app());
}

Json TestServer::tokens(const std::string& email, const std::string& scope) {
  const Reply reply = client().admin("tokens", {{"user", email}, {"scope", scope}}, admin_token());
  // Throwing with the reply body puts the server's refusal into the test failure.
  if (reply.status != 200) throw std::runtime_error("minting a token failed: " + reply.body);
  return reply.json();
}

Reply TestServer::authorize(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::pair<std::string, std::string>> query = {{"client_id", kClientId},
                                                            {"redirect_uri", kRedirectUri},
                                                            {"response_type", "code"},
                                                            {"scope", kAppScope},
                                                            {"state", "st4te"}};
  // Each extra pair replaces any earlier entry of the same name, defaults included. For example,
  // sign_in's scope replaces kAppScope, while new names like code_challenge are appended.
  for (const auto& [name, value] : extra) {
    std::erase_if(query, [&](const auto& entry) { return entry.first == name; });
    query.emplace_back(name, value);
  }
  return client().request("GET", "/oauth/authorize?" + form_encode(query));
}

Reply TestServer::allow(const Reply& page, const std::string& email) {
  // The consent page lists users as radio inputs; pick the one whose label has the e-mail.
  const std::size_t label = page.body.find("&lt;" + email + "&gt;");
  if (label == std::string::npos) throw std::runtime_error("user not offered: " + email);
  // The nearest input before the label is that user's radio button. form_field then reads the
  // first user_id value from there onward.
  const std::size_t input = page.body.rfind("<input", label);
  const std::string user_id = form_field(page.body.substr(input), "user_id");
  return client().post_form(
      "/oauth/authorize",
      {{"request_id", form_field(page.body, "request_id")}, {"user_id", user_id}, {"decision", "allow"}});
}

Reply TestServer::exchange_code(const std::string& code, const std::string& verifier) {
  return client().post_form("/oauth/token", {{"grant_type", "authorization_code"},
                                             {"code", code},
                                             {"client_id", kClientId},
                                             {"redirect_uri", kRedirectUri},
                                             {"code_verifier", verifier}});
}

Reply TestServer::refresh(const std::string& refresh_token) {
  return client().post_form("/oauth/token",
                            {{"grant_type", "refresh_token"}, {"refresh_token", refresh_token}, {"client_id", kClientId}});
}

Json TestServer::sign_in(const std::string& email, const std::string& scope) {
  const Pkce pkce = make_pkce();
  // Only the PKCE challenge goes out now; the verifier is held back for the code exchange.
  const Reply page = authorize({{"scope", scope}, {"code_challenge", pkce.challenge}, {"code_challenge_method", "S256"}});
  if (page.status != 200) throw std::runtime_error("authorize page: " + page.body);
  const Reply decision = allow(page, email);
  // Consent answers with a 302 whose Location carries the code back to kRedirectUri.
  if (decision.status != 302) throw std::runtime_error("consent: " + decision.body);
  // The verifier must come from the same Pkce whose challenge went into authorize, or the exchange
  // is refused.
  const Reply token = exchange_code(query_param(decision.header("location"), "code"), pkce.verifier);
  if (token.status != 200) throw std::runtime_error("token: " + token.body);
  return token.json();
}

std::string form_field(const std::string& html, const std::string& field) {
  const std::string marker = "name=\"" + field + "\" value=\"";
  const std::size_t at = html.find(marker);
  // A missing field yields an empty string rather than throwing.
  if (at == std::string::npos) return {};
  const std::size_t start = at + marker.size();
  // The value ends at the next double quote. Without one, find gives npos and substr returns the
  // rest of the page.
  return html.substr(start, html.find('"', start) - start);
}

// Each test gets its own server built from options(), which subclasses can override.
void DevserverTest::SetUp() { server_ = std::make_unique<TestServer>(options()); }

const std::string& DevserverTest::token_of(const std::string& email) {
  auto found = tokens_.find(email);
  if (found == tokens_.end()) {
    // Minting happens once per e-mail per test. The returned reference stays valid because
    // std::map never moves its entries on insertion.
    found = tokens_.emplace(email, server_->tokens(email)["access_token"].get<std::string>()).first;
  }
  return found->second;
}

Reply DevserverTest::admin(const std::string& operation, const Json& body) {
  return client().admin(operation, body, server_->admin_token());
}

Json DevserverTest::create_collection(const std::string& token, const std::string& name, const Json& permission) {
  const Reply reply = client().api("collections.create", {{"name", name}, {"permission", permission}}, token);
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json()["data"];
}

Json DevserverTest::create_document(const std::string& token, const Json& fields) {
  // The defaults give a published, untitled, empty document. Keys in `fields` overwrite them or
  // add new ones.
  Json body = {{"title", "Untitled"}, {"text", ""}, {"publish", true}};
  for (const auto& [key, value] : fields.items()) body[key] = value;
  const Reply reply = client().api("documents.create", body, token);
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json()["data"];
}

Json DevserverTest::info(const std::string& token, const std::string& id) {
  const Reply reply = client().api("documents.info", {{"id", id}}, token);
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json()["data"];
}

}  // namespace devserver::testing
