// Webhook deliveries posted straight to the backend: only signed, recent, intact ones from a
// configured secret are taken, and they reach the sockets of the team they belong to.
#include "backend_fixture.hpp"

namespace backend::testing {
namespace {

using json = nlohmann::json;

class Webhook : public BackendTest {
 protected:
  void adjust(Options& options) override { options.webhook_secrets = {"first-secret", kWebhookSecret}; }
};

TEST_F(Webhook, OnlySignedRecentIntactDeliveriesCount) {
  auto socket = live(ada());
  const std::string body = delivery_body("documents.update", kAda, "subscription-1");
  const std::int64_t now = now_ms();
  const std::string good = outline_signature(kWebhookSecret, now, body);
  struct Case {
    std::string name;
    std::string body;
    std::string signature;
    std::string error;
  };
  const std::vector<Case> refused = {
      {"unsigned", body, "", "The delivery carries no valid Outline-Signature header."},
      {"malformed header", body, "sha256=abc", "The delivery carries no valid Outline-Signature header."},
      {"another secret", body, outline_signature("not-configured", now, body), "The delivery's signature does not match."},
      {"altered body", body + " ", good, "The delivery's signature does not match."},
      {"another time", body, "t=" + std::to_string(now + 1) + good.substr(good.find(',')),
       "The delivery's signature does not match."},
      {"stale", body, outline_signature(kWebhookSecret, now - 10 * 60'000, body), "The delivery's signature is too old."},
      {"from the future", body, outline_signature(kWebhookSecret, now + 10 * 60'000, body),
       "The delivery's signature is too old."},
  };
  for (const Case& c : refused) {
    const Reply reply = deliver(c.body, c.signature);
    EXPECT_EQ(reply.status, 401) << c.name;
    EXPECT_EQ(json::parse(reply.body, nullptr, false), json({{"error", c.error}})) << c.name;
  }
  EXPECT_FALSE(socket->next_change(500ms));

  // Either configured secret signs a good delivery.
  EXPECT_EQ(deliver(body, good).status, 200);
  EXPECT_EQ(socket->next_change(), json({{"t", "ch"}, {"k", "documents"}}));
  EXPECT_EQ(deliver_signed(body, "first-secret").status, 200);
  EXPECT_EQ(socket->next_change(), json({{"t", "ch"}, {"k", "documents"}}));
}

TEST_F(Webhook, OnlyDocumentAndCollectionEventsAreAnnounced) {
  auto socket = live(ada());
  for (const char* event : {"users.update", "shares.create", "revisions.create", "stars.create"}) {
    EXPECT_EQ(deliver_signed(delivery_body(event, kAda, "subscription-1")).status, 200) << event;
  }
  EXPECT_FALSE(socket->next_change(500ms));
  EXPECT_EQ(deliver_signed(delivery_body("collections.archive", kAda, "subscription-1")).status, 200);
  EXPECT_EQ(socket->next_change(), json({{"t", "ch"}, {"k", "collections"}}));

  // Signed, but not a delivery.
  const Reply garbage = deliver_signed(R"({"hello":"world"})");
  EXPECT_EQ(garbage.status, 400);
}

TEST_F(Webhook, ALargeDeliveryIsCheckedWithoutKeepingIt) {
  auto socket = live(ada());
  const std::string body = delivery_body("documents.update", kAda, "subscription-1", std::string(3'000'000, 'x'));
  EXPECT_EQ(deliver_signed(body).status, 200);
  EXPECT_EQ(socket->next_change(), json({{"t", "ch"}, {"k", "documents"}}));
  EXPECT_EQ(deliver(body + "x", outline_signature(kWebhookSecret, now_ms(), body)).status, 401);
}

// Outline's deliveries do not name their team: a subscription's team is learned from an actor
// the backend knows, and until then a delivery may concern any team without a known subscription.
TEST_F(Webhook, TeamsAreLearnedFromKnownActors) {
  auto ada_socket = live(ada());
  auto carla_socket = live(carla());
  const std::string stranger = "5eed0000-0000-4000-8000-00000000beef";

  // Nothing known yet: both teams may be concerned.
  EXPECT_EQ(deliver_signed(delivery_body("documents.update", stranger, "lakeside-subscription")).status, 200);
  EXPECT_TRUE(ada_socket->next_change());
  EXPECT_TRUE(carla_socket->next_change());

  // Ada is known (her ticket): her subscription is Lakeside's from now on.
  EXPECT_EQ(deliver_signed(delivery_body("documents.update", kAda, "lakeside-subscription")).status, 200);
  EXPECT_TRUE(ada_socket->next_change());
  EXPECT_FALSE(carla_socket->next_change(500ms));
  EXPECT_EQ(deliver_signed(delivery_body("documents.update", stranger, "lakeside-subscription")).status, 200);
  EXPECT_TRUE(ada_socket->next_change());
  EXPECT_FALSE(carla_socket->next_change(500ms));

  // An unknown subscription is no longer Lakeside's concern.
  EXPECT_EQ(deliver_signed(delivery_body("documents.update", stranger, "other-subscription")).status, 200);
  EXPECT_TRUE(carla_socket->next_change());
  EXPECT_FALSE(ada_socket->next_change(500ms));
}

class WebhookWithoutSecret : public BackendTest {
 protected:
  void adjust(Options& options) override { options.webhook_secrets.clear(); }
};

TEST_F(WebhookWithoutSecret, EveryDeliveryIsRefused) {
  auto socket = live(ada());
  const Reply reply = deliver_signed(delivery_body("documents.update", kAda, "subscription-1"));
  EXPECT_EQ(reply.status, 401);
  EXPECT_EQ(json::parse(reply.body),
            json({{"error", "Webhook deliveries are refused: this backend has no webhook secret configured."}}));
  EXPECT_FALSE(socket->next_change(500ms));
}

}  // namespace
}  // namespace backend::testing
