// Fault injection through /__admin/: forced answers, dropped connections, latency, offline,
// token expiry and reset; and the admin endpoint's own guard.
#include "test_server.hpp"

#include <chrono>

namespace devserver::testing {
namespace {

// Fixture for the fault tests. info_status() calls documents.info on kGroceries with the ada()
// token and keeps only the HTTP status, so a test can count forced, dropped or slowed answers in a
// single expression.
class Faults : public DevserverTest {
 protected:
  int info_status() { return client().api("documents.info", {{"id", kGroceries}}, ada()).status; }
};

// Checks the guard in order. No token and a wrong token both get 401, and the right token on a
// real operation gets 200. An unknown operation path gets 404, and faults/force with an empty
// object or a non-object body gets 400.
TEST_F(Faults, AdminNeedsTheToken) {
  EXPECT_EQ(client().request("POST", "/__admin/faults/reset").status, 401);
  EXPECT_EQ(client().admin("faults/reset", Json::object(), "wrong-token-value").status, 401);
  EXPECT_EQ(admin("faults/reset").status, 200);
  EXPECT_EQ(admin("no/such/operation").status, 404);
  EXPECT_EQ(client().admin("faults/force", Json::object(), server().admin_token()).status, 400);
  EXPECT_EQ(client().admin("faults/force", Json::array(), server().admin_token()).status, 400);
}

TEST_F(Faults, ForcedAnswerForTheNextCalls) {
  // The rule has times 2, so it answers only the next two matching calls. The third documents.info
  // call gets 200 again, and auth.info never matches the rule. ASSERT stops the test if the rule
  // is not installed, because every later check depends on it.
  ASSERT_EQ(admin("faults/force", {{"method", "documents.info"}, {"status", 500}, {"times", 2}}).status, 200);
  const Reply forced = client().api("documents.info", {{"id", kGroceries}}, ada());
  EXPECT_EQ(forced.status, 500);
  // With neither body nor text given, the forced answer is expected to be the error envelope, with
  // ok false and error internal_error.
  EXPECT_EQ(forced.json()["ok"], false);
  EXPECT_EQ(forced.json()["error"], "internal_error");
  EXPECT_EQ(info_status(), 500);
  EXPECT_EQ(info_status(), 200);
  EXPECT_EQ(client().api("auth.info", Json::object(), ada()).status, 200);  // other methods untouched
}

TEST_F(Faults, ForcedBodyAndRawTextUntilCleared) {
  // This rule has no times field, so it keeps firing for all three calls below until faults/clear
  // removes it. The body field replaces the whole JSON answer, with no envelope added around it.
  admin("faults/force", {{"method", "documents.update"}, {"status", 500}, {"body", {{"message", "boom"}}}});
  for (int i = 0; i < 3; ++i) {
    const Reply reply = client().api("documents.update", {{"id", kGroceries}, {"text", "x"}}, ada());
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.json(), Json({{"message", "boom"}}));
  }
  // A text field sends a raw body that is not JSON. The test also expects an HTML content type on
  // that answer.
  admin("faults/force", {{"method", "documents.list"}, {"status", 502}, {"text", "<html>Bad gateway</html>"}});
  const Reply html = client().api("documents.list", Json::object(), ada());
  EXPECT_EQ(html.status, 502);
  EXPECT_EQ(html.body, "<html>Bad gateway</html>");
  EXPECT_NE(html.header("content-type").find("text/html"), std::string::npos);
  // Clearing names a single method. The update rule goes away, while the documents.list rule stays
  // and still answers 502.
  admin("faults/clear", {{"method", "documents.update"}});
  EXPECT_EQ(client().api("documents.update", {{"id", kGroceries}, {"text", "x"}}, ada()).status, 200);
  EXPECT_EQ(client().api("documents.list", Json::object(), ada()).status, 502);
}

TEST_F(Faults, StarMatchesEveryMethodButAMethodRuleWins) {
  // The wildcard rule catches documents.info and answers 503. auth.info has its own rule, which
  // takes precedence and answers 418. The GET on faults shows the wildcard rule stored under the
  // "*" key.
  admin("faults/force", {{"method", "*"}, {"status", 503}});
  admin("faults/force", {{"method", "auth.info"}, {"status", 418}});
  EXPECT_EQ(info_status(), 503);
  EXPECT_EQ(client().api("auth.info", Json::object(), ada()).status, 418);
  const Reply state = client().admin("faults", nullptr, server().admin_token(), "GET");
  EXPECT_EQ(state.json()["faults"]["methods"]["*"]["force"]["status"], 503);
}

TEST_F(Faults, DropClosesWithoutAnAnswer) {
  // A drop closes the connection without answering, which the client reports as status 0 with an
  // empty body. With times 1, the following call is answered normally.
  admin("faults/drop", {{"method", "documents.info"}, {"times", 1}});
  const Reply dropped = client().api("documents.info", {{"id", kGroceries}}, ada());
  EXPECT_EQ(dropped.status, 0);
  EXPECT_TRUE(dropped.body.empty());
  EXPECT_EQ(info_status(), 200);
}

TEST_F(Faults, CutCarriesTheRequestOutAndLosesTheAnswerHalfway) {
  // A cut lets the handler run but sends only part of the response. The request is written by hand
  // through raw() so that the partial bytes come back exactly as received.
  admin("faults/cut", {{"method", "documents.update"}, {"times", 1}});
  const std::string head = "POST /api/documents.update HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  const std::string body = Json{{"id", kGroceries}, {"text", "cut short"}}.dump();
  const std::string answer = client().raw(head + "Authorization: Bearer " + ada() + "\r\nContent-Length: " +
                                          std::to_string(body.size()) + "\r\n\r\n" + body);
  ASSERT_NE(answer.find("HTTP/1.1 200"), std::string::npos);
  const std::size_t length_at = answer.find("Content-Length: ");
  ASSERT_NE(length_at, std::string::npos);
  // 16 is the length of "Content-Length: ", so the number read there is the promised body length.
  // received counts the bytes after the blank line. 0 < received < promised shows the body stopped
  // partway.
  const std::size_t promised = std::stoul(answer.substr(length_at + 16));
  const std::size_t received = answer.size() - (answer.find("\r\n\r\n") + 4);
  EXPECT_GT(received, 0u);
  EXPECT_LT(received, promised);
  // The write itself happened, and counts as one.
  const Reply info = client().api("documents.info", {{"id", kGroceries}}, ada());
  EXPECT_EQ(info.json()["data"]["text"], "cut short");
  // The writes counter records one update for kGroceries, even though the client never received a
  // whole answer.
  const Reply writes = client().admin("writes", nullptr, server().admin_token(), "GET");
  EXPECT_EQ(writes.json()["writes"][kGroceries], 1);
  // The next call is answered whole.
  EXPECT_EQ(client().api("documents.update", {{"id", kGroceries}, {"text", "whole"}}, ada()).status, 200);
}

TEST_F(Faults, WritesCountOnlySuccessfulUpdates) {
  // The forced 500 uses up one call and the update does not count. Only "b" and "c" are counted,
  // and the unknown id gets 403 and adds no entry. That leaves exactly {kGroceries: 2}.
  admin("faults/force", {{"method", "documents.update"}, {"status", 500}, {"times", 1}});
  EXPECT_EQ(client().api("documents.update", {{"id", kGroceries}, {"text", "a"}}, ada()).status, 500);
  EXPECT_EQ(client().api("documents.update", {{"id", kGroceries}, {"text", "b"}}, ada()).status, 200);
  EXPECT_EQ(client().api("documents.update", {{"id", kGroceries}, {"text", "c"}}, ada()).status, 200);
  const std::string missing = "5eed0000-0000-4000-8000-00000000ffff";
  EXPECT_EQ(client().api("documents.update", {{"id", missing}, {"text", "d"}}, ada()).status, 403);
  const Reply writes = client().admin("writes", nullptr, server().admin_token(), "GET");
  EXPECT_EQ(writes.json()["writes"], Json({{kGroceries, 2}}));
}

TEST_F(Faults, OfflineDropsApiAndTokenRequestsUntilOnline) {
  // The token pair is fetched before going offline because the later refresh is also dropped while
  // offline. /_health is outside the API and keeps answering 200.
  const Json pair = server().tokens("ada@example.com");
  admin("faults/offline");
  EXPECT_EQ(info_status(), 0);
  EXPECT_EQ(server().refresh(pair["refresh_token"]).status, 0);
  EXPECT_EQ(client().request("GET", "/_health").status, 200);  // outside the API
  EXPECT_EQ(admin("faults/online").status, 200);
  EXPECT_EQ(info_status(), 200);
}

TEST_F(Faults, OfflineWithAStatus) {
  // Offline with a status answers with that status and the error envelope instead of dropping the
  // connection. faults/reset is expected to lift it, just as faults/online does.
  admin("faults/offline", {{"status", 503}});
  const Reply reply = client().api("documents.info", {{"id", kGroceries}}, ada());
  EXPECT_EQ(reply.status, 503);
  EXPECT_EQ(reply.json()["ok"], false);
  EXPECT_EQ(admin("faults/reset").status, 200);
  EXPECT_EQ(info_status(), 200);
}

TEST_F(Faults, LatencyDelaysTheAnswer) {
  // The first rule is scoped to documents.info. The second omits method and applies to every
  // request, which is checked through auth.info. Only lower bounds are asserted, because any time
  // above the delay depends on the machine.
  admin("faults/latency", {{"method", "documents.info"}, {"ms", 300}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(info_status(), 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  admin("faults/latency", {{"ms", 200}});  // every request
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(client().api("auth.info", Json::object(), ada()).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(200));
}

TEST_F(Faults, ExpireEveryAccessTokenNow) {
  const Json pair = server().tokens("bruno@example.com");
  // tokens/expire reports how many access tokens it expired, and at least the pair just issued
  // must count. That access token then gets the exact 401 envelope. Its refresh token still works
  // and yields an access token that is accepted.
  const Reply expired = admin("tokens/expire");
  ASSERT_EQ(expired.status, 200);
  EXPECT_GE(expired.json()["expired"].get<int>(), 1);
  const Reply reply = client().api("auth.info", Json::object(), pair["access_token"]);
  EXPECT_EQ(reply.status, 401);
  EXPECT_EQ(reply.json(), Json({{"ok", false},
                                {"error", "authentication_required"},
                                {"status", 401},
                                {"message", "Access token is expired"}}));
  const Reply refreshed = server().refresh(pair["refresh_token"]);
  ASSERT_EQ(refreshed.status, 200);
  EXPECT_EQ(client().api("auth.info", Json::object(), refreshed.json()["access_token"]).status, 200);
}

TEST_F(Faults, ForcedAnswersReachOAuthEndpointsToo) {
  // For OAuth endpoints the method key is the path without its leading slash. The form sent here
  // is incomplete, yet the forced answer is what comes back.
  admin("faults/force", {{"method", "oauth/token"}, {"status", 500}, {"text", "<html>oops</html>"}});
  const Reply reply = client().post_form("/oauth/token", {{"grant_type", "refresh_token"}});
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body, "<html>oops</html>");
}

}  // namespace
}  // namespace devserver::testing
