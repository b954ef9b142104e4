/*
 * Helpers for backend integration tests. SetUp starts an in-memory Outline devserver that delivers
 * webhooks to a port picked in advance, then starts a Backend on that port with the same webhook
 * secret. Test methods then drive the backend over HTTP and live sockets, using tokens fetched
 * from the devserver. Signatures are built in the same "t=...,s=..." form the backend parses.
 */
#include "backend_fixture.hpp"

#include "crypto.hpp"
#include "redis_server.hpp"

namespace backend::testing {

Options backend_options(const std::string& outline_url, int port) {
  Options options;
  options.outline_url = outline_url;
  options.port = port;
  options.webhook_secrets = {kWebhookSecret};
  return options;
}

std::string outline_signature(const std::string& secret, std::int64_t timestamp_ms, const std::string& body) {
  const std::string t = std::to_string(timestamp_ms);
  // HMAC over "<t>.<body>", the text SignatureCheck rebuilds from the header and the fed body.
  return "t=" + t + ",s=" + crypto::hmac_sha256_hex(secret, t + "." + body);
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string delivery_body(const std::string& event, const std::string& actor_id, const std::string& subscription_id,
                          const std::string& padding) {
  // ordered_json keeps insertion order, so the envelope members precede payload as read_envelope
  // needs; a long padding pushes the body past the backend's kept start.
  return nlohmann::ordered_json{{"id", "delivery-" + crypto::random_token(6)},
                                {"actorId", actor_id},
                                {"webhookSubscriptionId", subscription_id},
                                {"createdAt", "2026-01-01T00:00:00.000Z"},
                                {"event", event},
                                {"payload", {{"id", "x"}, {"model", {{"text", padding}}}}}}
      .dump();
}

void BackendTest::SetUp() {
  // The devserver must know where to deliver before the backend exists.
  const int port = free_port();
  devserver::Options devserver_options = TestServer::memory_options();
  devserver_options.webhooks = {"http://127.0.0.1:" + std::to_string(port) + "/tarn/webhook"};
  devserver_options.webhook_secret = kWebhookSecret;
  outline_ = std::make_unique<TestServer>(devserver_options);
  Options options = backend_options(outline_->url(), port);
  // adjust lets a test change the options before the backend is built.
  adjust(options);
  backend_ = std::make_unique<Backend>(options);
  backend_->start();
}

void BackendTest::TearDown() {
  // The backend goes before the Outline devserver it calls.
  backend_.reset();
  outline_.reset();
}

const std::string& BackendTest::token(const std::string& email, const std::string& scope) {
  // Cached per email and scope; an empty entry means none was fetched yet.
  std::string& kept = tokens_[email + " " + scope];
  if (kept.empty()) kept = outline_->tokens(email, scope)["access_token"].get<std::string>();
  return kept;
}

Reply BackendTest::post(const std::string& route, const nlohmann::json& body, const std::string& bearer) {
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/json"}};
  if (!bearer.empty()) headers.emplace_back("Authorization", "Bearer " + bearer);
  return backend_client().request("POST", "/tarn/" + route, body.dump(), headers);
}

Reply BackendTest::outline_api(const std::string& method, const nlohmann::json& body, const std::string& bearer) {
  // The body is dumped and reparsed into the devserver's own Json type.
  return outline_->client().api(method, devserver::testing::Json::parse(body.dump()), bearer);
}

std::string BackendTest::ticket(const std::string& bearer) {
  const Reply reply = post("live/ticket", nlohmann::json::object(), bearer);
  EXPECT_EQ(reply.status, 200) << reply.body;
  // Returns an empty string on failure, after EXPECT_EQ has recorded it.
  if (reply.status != 200 || !reply.json().contains("ticket")) return "";
  return reply.json()["ticket"].get<std::string>();
}

std::unique_ptr<LiveClient> BackendTest::live(const std::string& bearer) {
  auto client = std::make_unique<LiveClient>(backend_->port(), ticket(bearer));
  EXPECT_TRUE(client->open()) << "refused with HTTP " << client->refused_status();
  const auto hello = client->next();
  // Each opened socket must send a hello frame first.
  EXPECT_TRUE(hello && hello->value("t", "") == "hello") << (hello ? hello->dump() : "nothing");
  return client;
}

Reply BackendTest::deliver(const std::string& body, const std::string& signature) {
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/json"},
                                                           {"User-Agent", "Outline-Webhooks"}};
  // An empty signature sends no Outline-Signature header at all.
  if (!signature.empty()) headers.emplace_back("Outline-Signature", signature);
  return backend_client().request("POST", "/tarn/webhook", body, headers);
}

Reply BackendTest::deliver_signed(const std::string& body, const std::string& secret) {
  // Signs at the current wall-clock time, the clock the backend's freshness check compares
  // against.
  return deliver(body, outline_signature(secret, now_ms(), body));
}

}  // namespace backend::testing
