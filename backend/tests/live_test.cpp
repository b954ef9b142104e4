// Live tickets and sockets: what a ticket opens, what the socket says, and who hears a change.
#include "backend_fixture.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>

#include <thread>

namespace backend::testing {
namespace {

using json = nlohmann::json;

class Live : public BackendTest {
 protected:
  void adjust(Options& options) override { options.heartbeat = std::chrono::milliseconds(200); }

  // Waits until the backend counts `count` sockets.
  bool sockets_become(std::size_t count, std::chrono::milliseconds limit = 3s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (backend().live_sockets() == count) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
};

TEST_F(Live, TheSocketSaysHelloThenBeatsEveryPeriod) {
  LiveClient client(backend().port(), ticket(ada()));
  ASSERT_TRUE(client.open());
  EXPECT_EQ(client.next(), json({{"t", "hello"}, {"heartbeatMs", 200}}));
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.next(1s), json({{"t", "hb"}}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 350ms);
}

TEST_F(Live, ATicketOpensOneSocketOnce) {
  const std::string issued = ticket(ada());
  EXPECT_GE(issued.size(), 22u);  // at least 128 bits in base64url
  EXPECT_NE(issued, ticket(ada()));
  LiveClient first(backend().port(), issued);
  EXPECT_TRUE(first.open());
  LiveClient again(backend().port(), issued);
  EXPECT_FALSE(again.open());
  EXPECT_EQ(again.refused_status(), 401);
}

TEST_F(Live, ForgedMissingAndMalformedTicketsAreRefused) {
  const std::string real = ticket(ada());
  std::string altered = real;
  altered.back() = altered.back() == 'A' ? 'B' : 'A';
  for (const std::string& forged : {altered, std::string("abc"), std::string(""), std::string(300, 'a'),
                                    std::string("%zz"), real.substr(0, real.size() - 1)}) {
    LiveClient client(backend().port(), forged);
    EXPECT_FALSE(client.open()) << forged;
    EXPECT_EQ(client.refused_status(), 401) << forged;
  }
  // The real one was not used up by the attempts.
  EXPECT_TRUE(LiveClient(backend().port(), real).open());
  // A plain request is told that the address opens a WebSocket.
  EXPECT_EQ(backend_client().request("GET", "/tarn/live?ticket=" + ticket(ada())).status, 426);
}

TEST_F(Live, TicketsNeedAValidSignIn) {
  EXPECT_EQ(post("live/ticket", json::object(), "").status, 401);
  EXPECT_EQ(post("live/ticket", json::object(), "ol_at_" + std::string(64, '0')).status, 401);
  // A token that expired (the devserver's clock moved past it) and was never seen before.
  const std::string& expiring = token(kBrunoEmail);
  outline().client().admin("clock/advance", {{"seconds", 7200}}, outline().admin_token());
  EXPECT_EQ(post("live/ticket", json::object(), expiring).status, 401);
}

class ShortTickets : public Live {
 protected:
  void adjust(Options& options) override {
    Live::adjust(options);
    options.ticket_lifetime = std::chrono::seconds(1);
  }
};

TEST_F(ShortTickets, AnExpiredTicketIsRefused) {
  const std::string issued = ticket(ada());
  std::this_thread::sleep_for(1200ms);
  LiveClient late(backend().port(), issued);
  EXPECT_FALSE(late.open());
  EXPECT_EQ(late.refused_status(), 401);
}

TEST_F(Live, AChangeReachesOnlyTheSocketsOfItsTeam) {
  auto ada_socket = live(ada());
  auto bruno_socket = live(bruno());
  auto carla_socket = live(carla());

  // Through Outline's webhook: Ada edits a Lakeside document.
  ASSERT_EQ(outline_api("documents.update", {{"id", kGettingStarted}, {"text", "changed"}}, ada()).status, 200);
  EXPECT_EQ(ada_socket->next_change(), json({{"t", "ch"}, {"k", "documents"}}));
  EXPECT_EQ(bruno_socket->next_change(), json({{"t", "ch"}, {"k", "documents"}}));
  EXPECT_FALSE(carla_socket->next_change(600ms));

  // Carla's team: a collection.
  ASSERT_EQ(outline_api("collections.create", {{"name", "Hill notes"}}, carla()).status, 200);
  EXPECT_EQ(carla_socket->next_change(), json({{"t", "ch"}, {"k", "collections"}}));
  EXPECT_FALSE(ada_socket->next_change(600ms));
}

TEST_F(Live, TheBackendsOwnChangesAreAnnounced) {
  auto bruno_socket = live(bruno());
  auto carla_socket = live(carla());
  ASSERT_EQ(post("shares/create", {{"documentId", kGroceries}}, ada()).status, 200);
  EXPECT_EQ(bruno_socket->next_change(), json({{"t", "ch"}, {"k", "documents"}}));

  const Reply collection = outline_api("collections.create", {{"name", "Shared plans"}}, ada());
  EXPECT_EQ(bruno_socket->next_change(), json({{"t", "ch"}, {"k", "collections"}}));  // the webhook
  ASSERT_EQ(post("collections/members/add",
                 {{"collectionId", collection.json()["data"]["id"]}, {"userId", kBruno}, {"permission", "read"}}, ada())
                .status,
            200);
  // The backend's own message and the webhook's.
  EXPECT_EQ(bruno_socket->next_change(), json({{"t", "ch"}, {"k", "collections"}}));
  EXPECT_FALSE(carla_socket->next_change(600ms));
}

TEST_F(Live, WhatTheClientSendsIsIgnored) {
  auto socket = live(ada());
  socket->send_text("hello server");
  socket->send_text("{\"t\":\"ch\",\"k\":\"documents\"}");
  EXPECT_EQ(socket->next(1s), json({{"t", "hb"}}));
  EXPECT_EQ(socket->next(1s), json({{"t", "hb"}}));
  EXPECT_EQ(backend().live_sockets(), 1u);
  // A message over the limit is not read into memory: the socket is closed instead.
  socket->send_text(std::string(64 * 1024, 'x'));
  EXPECT_TRUE(socket->closed_within(2s));
  EXPECT_TRUE(sockets_become(0));
}

TEST_F(Live, ASocketWhoseClientDoesNotReadIsDropped) {
  namespace beast = boost::beast;
  namespace net = boost::asio;
  // A client that completes the handshake and then never reads: it never answers the pings.
  net::io_context io;
  beast::websocket::stream<net::ip::tcp::socket> silent(io);
  silent.next_layer().connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(backend().port())});
  silent.handshake("127.0.0.1", "/tarn/live?ticket=" + ticket(ada()));
  ASSERT_TRUE(sockets_become(1));
  EXPECT_TRUE(sockets_become(0, 4s));
}

TEST_F(Live, ClosedSocketsLeave) {
  {
    auto first = live(ada());
    auto second = live(ada());
    ASSERT_TRUE(sockets_become(2));
  }
  EXPECT_TRUE(sockets_become(0));
}

}  // namespace
}  // namespace backend::testing
