// Two backend processes' worth of state shared through a real redis-server: a ticket from one
// opens a socket on the other, and a change heard by either reaches the sockets of both.
#include "backend_fixture.hpp"
#include "redis_server.hpp"

namespace backend::testing {
namespace {

using json = nlohmann::json;

class TwoBackends : public BackendTest {
 protected:
  void SetUp() override {
    // adjust reads redis_->url(), so the server must exist before the base fixture starts the
    // first backend.
    redis_ = std::make_unique<RedisServer>();
    BackendTest::SetUp();
    Options options = backend_options(outline().url(), 0);
    // adjust is applied by hand here, so the second backend points at the same Redis as the first.
    adjust(options);
    second_ = std::make_unique<Backend>(options);
    second_->start();
    ASSERT_TRUE(backend().wait_until_listening(5s));
    ASSERT_TRUE(second_->wait_until_listening(5s));
  }
  // Both backends are destroyed before the Redis they are connected to.
  void TearDown() override {
    second_.reset();
    BackendTest::TearDown();
    redis_.reset();
  }
  void adjust(Options& options) override { options.redis_url = redis_->url(); }

  // Asks the second backend for a ticket. On a non-200 reply it records a failure and returns an
  // empty ticket, which will not open a socket.
  std::string second_ticket(const std::string& bearer) {
    const Reply reply = HttpClient(second_->port())
                            .request("POST", "/tarn/live/ticket", "{}", {{"Authorization", "Bearer " + bearer}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.status == 200 ? reply.json()["ticket"].get<std::string>() : "";
  }
  std::unique_ptr<LiveClient> second_live(const std::string& bearer) {
    auto client = std::make_unique<LiveClient>(second_->port(), second_ticket(bearer));
    EXPECT_TRUE(client->open());
    // The hello message is consumed here so that later next_change calls see only changes.
    EXPECT_TRUE(client->next());  // hello
    return client;
  }

  std::unique_ptr<RedisServer> redis_;
  std::unique_ptr<Backend> second_;
};

// A ticket is single-use across both processes: opening it on the second backend consumes it, so
// reusing it on the first is refused with 401, as is an altered copy.
TEST_F(TwoBackends, ATicketFromOneOpensASocketOnTheOtherOnce) {
  const std::string issued = ticket(ada());
  LiveClient on_second(second_->port(), issued);
  EXPECT_TRUE(on_second.open());
  LiveClient again_on_first(backend().port(), issued);
  EXPECT_FALSE(again_on_first.open());
  EXPECT_EQ(again_on_first.refused_status(), 401);
  LiveClient forged(second_->port(), issued + "x");
  EXPECT_EQ(forged.refused_status(), 401);
}

TEST_F(TwoBackends, AChangeHeardByOneReachesTheSocketsOfBoth) {
  // The devserver delivers to the first backend only.
  auto ada_on_first = live(ada());
  auto bruno_on_second = second_live(bruno());
  auto carla_on_second = second_live(carla());
  // The devserver's webhook reaches only the first backend, so the sockets on the second can hear
  // this change only through Redis.
  ASSERT_EQ(outline_api("documents.update", {{"id", kGroceries}, {"text", "- [ ] Figs"}}, bruno()).status, 200);
  EXPECT_EQ(ada_on_first->next_change(), json({{"t", "ch"}, {"k", "documents"}}));
  EXPECT_EQ(bruno_on_second->next_change(), json({{"t", "ch"}, {"k", "documents"}}));
  // Carla is in another team and must hear nothing. The 600 ms wait bounds the negative check.
  EXPECT_FALSE(carla_on_second->next_change(600ms));

  // The second backend's own change, to the first one's socket.
  const Reply created = HttpClient(second_->port())
                            .request("POST", "/tarn/shares/create", json{{"documentId", kGroceries}}.dump(),
                                     {{"Authorization", "Bearer " + ada()}});
  ASSERT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(ada_on_first->next_change(), json({{"t", "ch"}, {"k", "documents"}}));
  EXPECT_FALSE(carla_on_second->next_change(600ms));
}

TEST_F(TwoBackends, TeamsLearnedByOneAreKnownToTheOther) {
  // Carla's ticket comes from the first backend; a delivery about her reaches the second.
  auto ada_on_second = second_live(ada());
  auto carla_on_second = second_live(carla());
  // Issuing Carla a ticket on the first backend is what makes her team known. The ticket itself is
  // not used.
  ticket(carla());
  const std::string body = delivery_body("documents.create", kCarla, "hill-sub");
  const Reply reply = HttpClient(second_->port())
                          .request("POST", "/tarn/webhook", body,
                                   {{"Outline-Signature", outline_signature(kWebhookSecret, now_ms(), body)}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_TRUE(carla_on_second->next_change());
  EXPECT_FALSE(ada_on_second->next_change(600ms));
}

TEST_F(TwoBackends, WithRedisGoneTicketsAreRefusedAndServingGoesOn) {
  // With Redis stopped, tickets cannot be issued (503), while a route answered from Outline still
  // succeeds.
  redis_->stop();
  const Reply reply = post("live/ticket", json::object(), ada());
  EXPECT_EQ(reply.status, 503);
  EXPECT_EQ(json::parse(reply.body), json({{"error", "Live updates are unavailable right now."}}));
  EXPECT_EQ(post("shares/info", {{"documentId", kGroceries}}, ada()).status, 200);
}

}  // namespace
}  // namespace backend::testing
