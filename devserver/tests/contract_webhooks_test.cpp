// Webhook deliveries: event names and shapes, order, and the Outline-Signature header.
#include "crypto.hpp"
#include "test_server.hpp"
#include "webhooks.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace devserver::testing {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// One recorded POST: its signature header, its User-Agent and the raw body, kept as received so
// the signature can be checked against the exact bytes.
struct Delivery {
  std::string signature;
  std::string user_agent;
  std::string body;
};

// A loopback HTTP receiver that records what is posted to it.
class Receiver {
 public:
  // Binds a loopback socket to port 0 and reads back the assigned port before the thread starts,
  // so url() is valid as soon as construction ends.
  Receiver() : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { serve(); });
  }
  // accept blocks in serve, so setting stopping_ alone would hang join. The throwaway connection
  // wakes accept, and the loop then sees stopping_ and exits.
  ~Receiver() {
    stopping_ = true;
    beast::error_code ignored;
    net::io_context io;
    tcp::socket poke(io);
    poke.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)), ignored);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hooks/outline"; }

  // Waits up to five seconds for `count` deliveries.
  std::vector<Delivery> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return deliveries_.size() >= count; });
    return deliveries_;
  }

 private:
  // Handles one request per connection. It records the delivery and notifies waiters before
  // writing the response, and any accept or read error just moves on to the next connection.
  void serve() {
    while (!stopping_) {
      tcp::socket socket(io_);
      beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stopping_) continue;
      beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request, ec);
      if (ec) continue;
      {
        std::lock_guard lock(mutex_);
        deliveries_.push_back({std::string(request["Outline-Signature"]), std::string(request[http::field::user_agent]),
                               request.body()});
      }
      arrived_.notify_all();
      // 11 is the HTTP version, 1.1.
      http::response<http::string_body> response{http::status::ok, 11};
      response.body() = "ok";
      response.prepare_payload();
      http::write(socket, response, ec);
    }
  }

  net::io_context io_;
  tcp::acceptor acceptor_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Delivery> deliveries_;
};

class Webhooks : public DevserverTest {
 protected:
  // Points the server's only webhook at this fixture's receiver and gives it a known secret, so
  // the test can recompute each signature.
  Options options() override {
    Options o = TestServer::memory_options();
    o.webhooks = {receiver_.url()};
    o.webhook_secret = "whsec-test";
    return o;
  }
  Receiver receiver_;
};

// Four requests produce six events in this order. Creating into a collection adds
// documents.publish, and a title change sends documents.update followed by documents.title_change.
// Index 1 is documents.create and index 5 is documents.delete.
TEST_F(Webhooks, DocumentAndCollectionEventsAreSignedAndOrdered) {
  const Json collection = create_collection(bruno(), "Hooked");
  const Json doc = create_document(bruno(), {{"collectionId", collection["id"]}, {"title", "T"}, {"text", "- a\n"}});
  client().api("documents.update", {{"id", doc["id"]}, {"title", "T2"}}, bruno());
  client().api("documents.delete", {{"id", doc["id"]}}, bruno());
  const auto deliveries = receiver_.wait_for(6);
  std::vector<std::string> events;
  for (const Delivery& d : deliveries) {
    const Json body = Json::parse(d.body);
    events.push_back(body["event"]);
    EXPECT_EQ(body["actorId"], kBruno);
    EXPECT_TRUE(body["id"].is_string());
    EXPECT_TRUE(body["webhookSubscriptionId"].is_string());
    EXPECT_TRUE(body["createdAt"].is_string());
    EXPECT_EQ(d.user_agent, "Outline-Webhooks");
    // t=<ms>,s=<hex HMAC-SHA256 of "<t>.<body>">
    ASSERT_EQ(d.signature.rfind("t=", 0), 0u) << d.signature;
    // t is the text between "t=" and the first comma. For "t=1700000000000,s=ab12" that gives t
    // "1700000000000" and s "ab12".
    const std::string t = d.signature.substr(2, d.signature.find(',') - 2);
    const std::string s = d.signature.substr(d.signature.find(",s=") + 3);
    EXPECT_EQ(s, crypto::hmac_sha256_hex("whsec-test", t + "." + d.body));
  }
  EXPECT_EQ(events, (std::vector<std::string>{"collections.create", "documents.create", "documents.publish",
                                              "documents.update", "documents.title_change", "documents.delete"}));
  const Json created = Json::parse(deliveries[1].body)["payload"];
  EXPECT_EQ(created["id"], doc["id"]);
  EXPECT_EQ(created["model"]["text"], "* a");
  EXPECT_EQ(created["model"]["collectionId"], collection["id"]);
  EXPECT_FALSE(Json::parse(deliveries[5].body)["payload"]["model"]["deletedAt"].is_null());
}

// A membership event carries the membership as its model, plus the document and the user it
// concerns.
TEST_F(Webhooks, MembershipEventsCarryTheMembership) {
  client().api("documents.add_user", {{"id", kGroceries}, {"userId", kBruno}, {"permission", "read"}}, ada());
  const auto deliveries = receiver_.wait_for(1);
  ASSERT_EQ(deliveries.size(), 1u);
  const Json body = Json::parse(deliveries[0].body);
  EXPECT_EQ(body["event"], "documents.add_user");
  EXPECT_EQ(body["payload"]["model"]["userId"], kBruno);
  EXPECT_EQ(body["payload"]["document"]["id"], kGroceries);
  EXPECT_EQ(body["payload"]["user"]["id"], kBruno);
}

// Carla's update is refused, so the one delivery must be Ada's. A delivery from the refused
// request would show up as a wrong actorId.
TEST_F(Webhooks, RefusedRequestsSendNothing) {
  client().api("documents.update", {{"id", kGroceries}, {"text", "x"}}, carla());
  client().api("documents.update", {{"id", kGroceries}, {"text", "y"}}, ada());
  const auto deliveries = receiver_.wait_for(1);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(Json::parse(deliveries[0].body)["actorId"], kAda);
}

// Each team has its own subscription, as in Outline where a team's admin creates it.
TEST_F(Webhooks, EachTeamHasItsOwnSubscription) {
  create_collection(ada(), "Ada's");
  create_collection(carla(), "Carla's");
  create_collection(bruno(), "Bruno's");
  const auto deliveries = receiver_.wait_for(3);
  ASSERT_EQ(deliveries.size(), 3u);
  std::vector<std::string> subscriptions;
  for (const Delivery& d : deliveries) subscriptions.push_back(Json::parse(d.body)["webhookSubscriptionId"]);
  EXPECT_EQ(subscriptions[0], subscriptions[2]);  // Ada and Bruno: Lakeside
  EXPECT_NE(subscriptions[0], subscriptions[1]);  // Carla: Hillside
}

// The header joins the millisecond time and the hex HMAC of "<time>.<body>", with the same secret
// used to sign and to check.
TEST(WebhookSignature, MatchesTheDocumentedFormula) {
  EXPECT_EQ(webhook_signature("secret", 1700000000000, "{}"),
            "t=1700000000000,s=" + crypto::hmac_sha256_hex("secret", "1700000000000.{}"));
}

}  // namespace
}  // namespace devserver::testing
