/*
 * Tests the forwarding calls. tarn_api posts JSON to /api/<method> with the bearer token and
 * refreshes tokens when they are due or refused. tarn_backend forwards to the rich API URL under
 * /tarn/. post_token posts a form to /oauth/token, and sign_out revokes and clears the tokens.
 * Each test starts a TestServer with a handler, points a HostFixture at its URL and seeds tokens
 * with set_tokens, then checks the recorded requests, current_tokens and the fixture's secret
 * store. Setting f.now pins the clock, so expiry values come out exact. The calls block and return
 * a result that tests as bool, reaches its value through -> and carries the user-facing text in
 * error().
 */
#include "forwarding.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "form_encoding.h"
#include "sign_in.h"
#include "test_server.h"
#include "test_support.h"
#include "token_cache.h"

namespace tarn {
namespace {

using nlohmann::json;
using testing::Answer;
using testing::HostFixture;
using testing::Request;
using testing::TestServer;

// All expiries in these tests are counted from this fixed instant.
constexpr uint64_t now = 1'700'000'000;

Config config_for(const TestServer& server) {
  // The rich API lives under /rich on the same server, so backend requests show up as
  // /rich/tarn/<route>.
  return Config{server.url(), "client-1", "doc", server.url() + "/rich"};
}

std::map<std::string, std::string> form_of(const std::string& body) {
  std::map<std::string, std::string> fields;
  // A later duplicate name overwrites an earlier one and field order is lost, so tests that care
  // about order compare the raw body.
  for (auto& [name, value] : form_decode(body)) fields[name] = value;
  return fields;
}

// --- tarn_api: requests and answers -------------------------------------------------------------

TEST(TarnApi, PostsTheBodyWithTheBearerTokenAndPassesTheAnswerOn) {
  TestServer server([](const Request&) { return Answer::json(200, R"({"data":{"id":"d1"}})"); });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"a1", "r1", std::nullopt});

  // The method name goes straight after /api/, and the body is sent as compact JSON text.
  auto result = tarn_api(f.host, "documents.info", json{{"id", "d1"}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->to_json(), json::parse(R"({"status":200,"body":{"data":{"id":"d1"}}})"));
  ASSERT_EQ(server.request_count(), 1u);
  Request request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/documents.info");
  EXPECT_EQ(request.header("authorization"), "Bearer a1");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.body, R"({"id":"d1"})");
}

TEST(TarnApi, ForwardsANullBodyAsTheJsonTextNull) {
  TestServer server([](const Request&) { return Answer::json(200, "{}"); });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"a1", std::nullopt, std::nullopt});
  // A null body is sent as the four-character text null, not as an empty body.
  ASSERT_TRUE(tarn_api(f.host, "auth.info", nullptr));
  EXPECT_EQ(server.requests()[0].body, "null");
}

TEST(TarnApi, PassesStatusesOnAndDecodesOnlyJsonBodies) {
  struct Case {
    Answer answer;
    json expected;
  } cases[] = {
      {Answer::json(404, R"({"ok":false,"error":"not_found"})"),
       json::parse(R"({"status":404,"body":{"ok":false,"error":"not_found"}})")},
      {Answer::text(500, "text/html", "<html>oops</html>"), json::parse(R"({"status":500,"body":null})")},
      {Answer::text(200, "application/json", ""), json::parse(R"({"status":200,"body":null})")},
      {Answer::text(200, "application/json", R"({"trunc)"), json::parse(R"({"status":200,"body":null})")},
      {Answer::json(403, "[1,2]"), json::parse(R"({"status":403,"body":[1,2]})")},
  };
  for (const auto& c : cases) {
    // The handler captures c by reference, which holds because each server lives only for one loop
    // iteration.
    TestServer server([&](const Request&) { return c.answer; });
    HostFixture f(config_for(server));
    set_tokens(f.state, Tokens{"a1", std::nullopt, std::nullopt});
    auto result = tarn_api(f.host, "documents.info", json::object());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->to_json(), c.expected);
  }
}

TEST(TarnApi, WithoutTokensFailsBeforeAnyTraffic) {
  TestServer server([](const Request&) { return Answer::json(200, "{}"); });
  HostFixture f(config_for(server));
  // No tokens were set, so the call fails before any request is made.
  auto result = tarn_api(f.host, "auth.info", nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Non autenticato.");
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(TarnApi, RejectsPathsThatAreNotMethodNames) {
  TestServer server([](const Request&) { return Answer::json(200, "{}"); });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"a1", std::nullopt, std::nullopt});
  // Refused before any request: empty paths, dot-only paths, leading or trailing dots, double
  // dots, slashes, ? and #, spaces, percent escapes and a trailing newline. The checks after the
  // loop show that camel case, underscores and digits are allowed.
  for (const char* path : {"", ".", "..", "../oauth/token", "documents.info/../x", "a..b", ".info",
                           "info.", "a/b", "a?b", "a#b", "a b", "%2e%2e", "documents.info\n"}) {
    auto result = tarn_api(f.host, path, nullptr);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error(), "Percorso API non valido.");
  }
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_TRUE(is_api_method_name("userMemberships.list"));
  EXPECT_TRUE(is_api_method_name("documents_v2.info2"));
}

TEST(TarnApi, AServerThatNeverAnswersEndsInAnErrorText) {
  TestServer server([](const Request&) { return Answer::never(); });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"a1", std::nullopt, std::nullopt});
  auto result = tarn_api(f.host, "auth.info", nullptr);
  ASSERT_FALSE(result);
  // The call waits until the transfer times out, and the transfer's own message is passed on; only
  // the "Operation too slow" fragment is checked.
  EXPECT_NE(result.error().find("Operation too slow"), std::string::npos) << result.error();
}

// --- tarn_api: refresh ------------------------------------------------------------------------

// An Outline stand-in whose API accepts one access token and whose token endpoint hands out the
// next set for one refresh token.
struct OutlineStandIn {
  std::string valid_access = "a2";
  std::string valid_refresh = "r1";
  // For example, with next_refresh set to "" the token answer leaves out refresh_token.
  std::string next_refresh = "r2";  // empty: the answer has no refresh_token
  int token_status = 200;
  std::string api_body_on_401 = R"({"ok":false,"error":"authentication_required"})";

  Answer operator()(const Request& request) const {
    if (request.target == "/oauth/token") {
      auto form = form_of(request.body);
      // A token request is refused unless token_status is 200 and the form's refresh_token matches
      // valid_refresh. The refusal uses token_status itself, or 400 when token_status is 200.
      if (token_status != 200 || form["refresh_token"] != valid_refresh) {
        return Answer::json(token_status == 200 ? 400 : token_status, R"({"error":"invalid_grant"})");
      }
      json answer{{"access_token", valid_access}, {"expires_in", 3600}};
      if (!next_refresh.empty()) answer["refresh_token"] = next_refresh;
      return Answer::json(200, answer.dump());
    }
    // Every other path answers 401 unless the bearer matches valid_access.
    if (request.header("authorization") != "Bearer " + valid_access) {
      return Answer::json(401, api_body_on_401);
    }
    return Answer::json(200, R"({"data":"ok"})");
  }
};

std::vector<std::string> targets(const TestServer& server) {
  std::vector<std::string> out;
  for (const auto& request : server.requests()) out.push_back(request.target);
  return out;
}

TEST(TarnApiRefresh, RefreshesFirstWhenTheTokenExpiresWithinSixtySeconds) {
  OutlineStandIn outline;
  TestServer server(std::ref(outline));
  HostFixture f(config_for(server));
  f.now = now;
  // An expiry exactly 60 seconds ahead counts as due, so the refresh happens before the API call.
  set_tokens(f.state, Tokens{"a1", "r1", now + 60});

  auto result = tarn_api(f.host, "auth.info", nullptr);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(targets(server), (std::vector<std::string>{"/oauth/token", "/api/auth.info"}));
  EXPECT_EQ(form_of(server.requests()[0].body),
            (std::map<std::string, std::string>{
                {"grant_type", "refresh_token"}, {"refresh_token", "r1"}, {"client_id", "client-1"}}));
  // Fields go in the order grant_type, refresh_token, client_id, and the token request carries no
  // authorization header.
  EXPECT_EQ(server.requests()[0].body, "grant_type=refresh_token&refresh_token=r1&client_id=client-1");
  EXPECT_EQ(server.requests()[0].header("authorization"), "");
  // The new expiry is now plus expires_in: 1'700'000'000 + 3600 = 1'700'003'600.
  EXPECT_EQ(current_tokens(f.state), (Tokens{"a2", "r2", now + 3600}));
}

TEST(TarnApiRefresh, DoesNotRefreshSixtyOneSecondsAheadOrWithoutExpiry) {
  // At 61 seconds ahead, or with no expiry at all, no proactive refresh happens. valid_access is
  // a1, so the single API request succeeds.
  for (std::optional<uint64_t> expiry : {std::optional<uint64_t>(now + 61), std::optional<uint64_t>()}) {
    OutlineStandIn outline;
    outline.valid_access = "a1";
    TestServer server(std::ref(outline));
    HostFixture f(config_for(server));
    f.now = now;
    set_tokens(f.state, Tokens{"a1", "r1", expiry});
    ASSERT_TRUE(tarn_api(f.host, "auth.info", nullptr));
    EXPECT_EQ(targets(server), (std::vector<std::string>{"/api/auth.info"}));
  }
}

TEST(TarnApiRefresh, ExpiredWithoutRefreshTokenFailsAndKeepsTheSet) {
  OutlineStandIn outline;
  TestServer server(std::ref(outline));
  HostFixture f(config_for(server));
  f.now = now;
  // Expired 10 seconds ago with no refresh token: the call fails locally and leaves the set
  // untouched.
  Tokens expired{"a1", std::nullopt, now - 10};
  set_tokens(f.state, expired);
  auto result = tarn_api(f.host, "auth.info", nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Sessione scaduta: nessun refresh token.");
  EXPECT_EQ(current_tokens(f.state), expired);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(TarnApiRefresh, AFailedProactiveRefreshReportsTheTokenEndpointAndKeepsTheSet) {
  OutlineStandIn outline;
  // The fake accepts only "other", so the refresh with r1 is refused with 400.
  outline.valid_refresh = "other";
  TestServer server(std::ref(outline));
  HostFixture f(config_for(server));
  f.now = now;
  // An expiry equal to now already counts as due.
  Tokens due{"a1", "r1", now};
  set_tokens(f.state, due);
  auto result = tarn_api(f.host, "auth.info", nullptr);
  ASSERT_FALSE(result);
  // Refresh errors read "Token endpoint <status> <reason>: <error>". A failed proactive refresh
  // keeps the tokens, whereas a refused refresh after a 401 signs out.
  EXPECT_EQ(result.error(), "Token endpoint 400 Bad Request: invalid_grant");
  EXPECT_EQ(current_tokens(f.state), due);
}

TEST(TarnApiRefresh, A401IsRefreshedAndRetriedKeepingTheOldRefreshToken) {
  OutlineStandIn outline;
  // The token answer has no refresh_token. With no expiry, the first call with a1 gets 401, then
  // comes the refresh, then a retry with a2.
  outline.next_refresh = "";
  TestServer server(std::ref(outline));
  HostFixture f(config_for(server));
  f.now = now;
  set_tokens(f.state, Tokens{"a1", "r1", std::nullopt});

  auto result = tarn_api(f.host, "documents.list", json::object());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->to_json(), json::parse(R"({"status":200,"body":{"data":"ok"}})"));
  EXPECT_EQ(targets(server),
            (std::vector<std::string>{"/api/documents.list", "/oauth/token", "/api/documents.list"}));
  EXPECT_EQ(server.requests()[2].header("authorization"), "Bearer a2");
  // r1 is kept because the answer carried no new refresh token, and the stored secret matches the
  // new set.
  EXPECT_EQ(current_tokens(f.state), (Tokens{"a2", "r1", now + 3600}));
  EXPECT_EQ(f.store.secret(), stored_form(Tokens{"a2", "r1", now + 3600}));
}

TEST(TarnApiRefresh, A401AfterTheRetryPassesTheSecondAnswerOnAndSignsOut) {
  OutlineStandIn outline;
  outline.valid_access = "never-valid";
  outline.api_body_on_401 = R"({"second":true})";
  // The token answer is replaced with a2, because the fake would otherwise hand out never-valid,
  // which it also accepts. With a2 the retry gets the second 401 body.
  TestServer server([&](const Request& request) {
    Answer answer = outline(request);
    if (request.target == "/oauth/token") {
      return Answer::json(200, R"({"access_token":"a2","refresh_token":"r2"})");
    }
    return answer;
  });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"a1", "r1", std::nullopt});
  auto result = tarn_api(f.host, "auth.info", nullptr);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->to_json(), json::parse(R"({"status":401,"body":{"second":true}})"));
  // A second 401 passes that answer on and clears the tokens in both state and store.
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
  EXPECT_EQ(f.store.secret(), std::nullopt);
}

TEST(TarnApiRefresh, A401WithARefusedRefreshAnswers401NullAndSignsOut) {
  // A refresh refused with either 400 or 500 after a 401 gives status 401 with a null body and
  // signs out.
  for (int token_status : {400, 500}) {
    OutlineStandIn outline;
    outline.token_status = token_status;
    TestServer server(std::ref(outline));
    HostFixture f(config_for(server));
    set_tokens(f.state, Tokens{"a1", "r1", std::nullopt});
    auto result = tarn_api(f.host, "auth.info", nullptr);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->to_json(), json::parse(R"({"status":401,"body":null})"));
    EXPECT_EQ(current_tokens(f.state), std::nullopt);
  }
}

TEST(TarnApiRefresh, A401WithoutRefreshTokenSignsOut) {
  OutlineStandIn outline;
  TestServer server(std::ref(outline));
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"a1", std::nullopt, std::nullopt});
  auto result = tarn_api(f.host, "auth.info", nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->to_json(), json::parse(R"({"status":401,"body":null})"));
  // With no refresh token, only the first API request is made before signing out.
  EXPECT_EQ(targets(server), (std::vector<std::string>{"/api/auth.info"}));
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
}

TEST(TarnApiRefresh, ConcurrentCallsShareOneRefreshOfARotatingServer) {
  // The token endpoint rotates: r1 works once, slowly, so both calls need it at the same time.
  std::atomic<int> refreshes{0};
  OutlineStandIn outline;
  // Only the first token request succeeds, and it sleeps 300 ms so the two calls overlap. Any
  // later token request is refused.
  TestServer server([&](const Request& request) {
    if (request.target == "/oauth/token") {
      if (refreshes++ > 0) return Answer::json(400, R"({"error":"invalid_grant"})");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return outline(request);
  });
  HostFixture f(config_for(server));
  f.now = now;
  // Both calls find the expiry due, 5 seconds ahead, and refresh first.
  set_tokens(f.state, Tokens{"a1", "r1", now + 5});

  auto call = [&] { return tarn_api(f.host, "auth.info", nullptr); };
  auto first = std::async(std::launch::async, call);
  auto second = std::async(std::launch::async, call);
  for (auto* pending : {&first, &second}) {
    auto result = pending->get();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->status, 200);
  }
  // Exactly one token request was made, so the second call used the refresh started by the first
  // instead of sending r1 again.
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(current_tokens(f.state), (Tokens{"a2", "r2", now + 3600}));
}

TEST(TarnApiRefresh, ARefreshThatLosesTheRaceKeepsTheWinnersSet) {
  // While this call waits for its first answer, another call refreshes and stores a new set; the
  // server then refuses this call's stale token and its now rotated refresh token.
  HostFixture* fixture = nullptr;
  const Tokens winner{"a2", "r2", std::nullopt};
  OutlineStandIn outline;
  outline.valid_refresh = "r2";
  TestServer server([&](const Request& request) {
    // The first a1 request stores the winner set and is refused, since only a2 is valid. The
    // refresh with r1 is refused too, because only r2 is valid. The call must then retry with a2
    // instead of signing out, and leave the winner set in place.
    if (request.target == "/api/auth.info" && request.header("authorization") == "Bearer a1") {
      set_tokens(fixture->state, winner);
    }
    return outline(request);
  });
  HostFixture f(config_for(server));
  fixture = &f;
  set_tokens(f.state, Tokens{"a1", "r1", std::nullopt});

  auto result = tarn_api(f.host, "auth.info", nullptr);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(targets(server),
            (std::vector<std::string>{"/api/auth.info", "/oauth/token", "/api/auth.info"}));
  EXPECT_EQ(current_tokens(f.state), winner);
}

// --- tarn_backend -----------------------------------------------------------------------------

TEST(TarnBackend, GetWithAnyCaseAndLeadingSlashesSendsNoBody) {
  TestServer server([](const Request&) { return Answer::json(200, R"({"ticket":"t"})"); });
  HostFixture f(config_for(server));
  // The expiry 0 is long past, yet tarn_backend sends a1 with no refresh.
  set_tokens(f.state, Tokens{"a1", "r1", 0});  // expired, yet the backend gets it unchanged
  // Leading slashes are dropped, the method matches get in any case, and a GET sends no body.
  auto result = tarn_backend(f.host, "//live/ticket", "Get", json{{"ignored", true}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->to_json(), json::parse(R"({"status":200,"body":{"ticket":"t"}})"));
  Request request = server.requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/rich/tarn/live/ticket");
  EXPECT_EQ(request.header("authorization"), "Bearer a1");
  EXPECT_EQ(request.body, "");
}

TEST(TarnBackend, EveryOtherMethodPostsJson) {
  struct Case {
    const char* method;
    std::optional<json> body;
    const char* sent;
  } cases[] = {{"post", json{{"a", 1}}, R"({"a":1})"},
               {"PUT", std::nullopt, "null"},
               {"DELETE", json(nullptr), "null"},
               {"gett", json::array(), "[]"},
               {"", json("x"), R"("x")"}};
  for (const auto& c : cases) {
    TestServer server([](const Request&) { return Answer::json(201, "{}"); });
    HostFixture f(config_for(server));
    set_tokens(f.state, Tokens{"a1", std::nullopt, std::nullopt});
    auto result = tarn_backend(f.host, "shares/create", c.method, c.body);
    ASSERT_TRUE(result) << result.error();
    Request request = server.requests()[0];
    EXPECT_EQ(request.method, "POST") << c.method;
    EXPECT_EQ(request.target, "/rich/tarn/shares/create");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.body, c.sent) << c.method;
  }
}

TEST(TarnBackend, A401IsPassedOnAndTheTokensAreKept) {
  TestServer server([](const Request&) { return Answer::text(401, "text/plain", "no"); });
  HostFixture f(config_for(server));
  Tokens tokens{"a1", "r1", std::nullopt};
  set_tokens(f.state, tokens);
  auto result = tarn_backend(f.host, "live/ticket", "get", std::nullopt);
  // A backend 401 is passed on with one request only: no refresh, no retry, and the tokens are
  // kept.
  ASSERT_TRUE(result);
  EXPECT_EQ(result->to_json(), json::parse(R"({"status":401,"body":null})"));
  EXPECT_EQ(current_tokens(f.state), tokens);
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(TarnBackend, ChecksTheUrlThenTheTokensThenTheRoute) {
  TestServer server([](const Request&) { return Answer::json(200, "{}"); });
  HostFixture unconfigured(Config{server.url(), "c", "d", ""});
  // The URL check comes first and fires even without tokens, then the token check, then the route
  // check.
  EXPECT_EQ(tarn_backend(unconfigured.host, "live/ticket", "get", std::nullopt).error(),
            "TARN_RICH_API_URL non configurato.");
  HostFixture f(config_for(server));
  EXPECT_EQ(tarn_backend(f.host, "live/ticket", "get", std::nullopt).error(), "Non autenticato.");
  set_tokens(f.state, Tokens{"a1", std::nullopt, std::nullopt});
  // Refused routes: parent segments, queries, fragments, percent escapes, backslashes, spaces, an
  // empty route and a lone slash.
  for (const char* route : {"../api/auth.info", "live/../../x", "live/ticket?x=1", "live#x",
                            "live/%2e%2e/x", "live\\x", "live ticket", "", "/"}) {
    auto result = tarn_backend(f.host, route, "get", std::nullopt);
    ASSERT_FALSE(result) << route;
    EXPECT_EQ(result.error(), "Percorso del backend non valido.") << route;
  }
  EXPECT_EQ(server.request_count(), 0u);
}

// --- post_token and sign-out ------------------------------------------------------------------

TEST(PostToken, SendsTheFormAndReadsTheAnswer) {
  TestServer server([](const Request&) {
    return Answer::json(200, R"({"access_token":"a","refresh_token":"r","expires_in":3600})");
  });
  HostFixture f(config_for(server));
  f.now = now;
  auto tokens = post_token(f.host, FormPairs{{"grant_type", "authorization_code"}, {"code", "c 1"}});
  ASSERT_TRUE(tokens) << tokens.error();
  // The expiry is now plus expires_in, and the token request carries no authorization header.
  EXPECT_EQ(*tokens, (Tokens{"a", "r", now + 3600}));
  Request request = server.requests()[0];
  EXPECT_EQ(request.target, "/oauth/token");
  EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.header("authorization"), "");
  EXPECT_EQ(request.body, "grant_type=authorization_code&code=c+1");
}

TEST(PostToken, ReportsRefusalsAndUnreadableAnswers) {
  struct Case {
    Answer answer;
    std::string expected;
  } cases[] = {
      {Answer::json(400, R"({"error":"invalid_grant"})"), "Token endpoint 400 Bad Request: invalid_grant"},
      {Answer::json(401, R"({"error":"x","error_description":"Code expired"})"),
       "Token endpoint 401 Unauthorized: Code expired"},
      {Answer::json(400, R"({"error_description":5,"error":"x"})"),
       "Token endpoint 400 Bad Request: errore sconosciuto"},
      {Answer::json(503, R"({})"), "Token endpoint 503 Service Unavailable: errore sconosciuto"},
      {Answer::json(499, R"([])", "Client Closed"), "Token endpoint 499 Client Closed: errore sconosciuto"},
      {Answer::json(200, R"({"token_type":"bearer"})"), "Risposta senza access_token."},
  };
  for (const auto& c : cases) {
    TestServer server([&](const Request&) { return c.answer; });
    HostFixture f(config_for(server));
    auto tokens = post_token(f.host, FormPairs{});
    ASSERT_FALSE(tokens);
    EXPECT_EQ(tokens.error(), c.expected);
  }
}

TEST(PostToken, AnHtmlAnswerGivesTheDecodingError) {
  TestServer server([](const Request&) { return Answer::text(500, "text/html", "<html></html>"); });
  HostFixture f(config_for(server));
  auto tokens = post_token(f.host, FormPairs{});
  ASSERT_FALSE(tokens);
  // A body that cannot be decoded as JSON gives the decoding error text, whatever the status.
  EXPECT_TRUE(tokens.error().starts_with("error decoding response body: ")) << tokens.error();
}

TEST(SignOut, RevokesTheRefreshTokenElseTheAccessTokenAndAlwaysClears) {
  struct Case {
    Tokens tokens;
    const char* revoked;
  } cases[] = {{{"a1", "r1", std::nullopt}, "token=r1&client_id=client-1"},
               {{"a1", std::nullopt, std::nullopt}, "token=a1&client_id=client-1"}};
  for (const auto& c : cases) {
    TestServer server([](const Request&) { return Answer::text(500, "text/html", "down"); });
    HostFixture f(config_for(server));
    set_tokens(f.state, c.tokens);
    // The revoke answer is a 500, yet the tokens are still cleared from state and store.
    sign_out(f.host);
    EXPECT_EQ(current_tokens(f.state), std::nullopt);
    EXPECT_EQ(f.store.secret(), std::nullopt);
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/oauth/revoke");
    EXPECT_EQ(server.requests()[0].body, c.revoked);
  }
}

TEST(SignOut, WithoutTokensContactsNoServer) {
  TestServer server([](const Request&) { return Answer::json(200, "{}"); });
  HostFixture f(config_for(server));
  // With no tokens, sign_out sends no request at all.
  sign_out(f.host);
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
}

TEST(SignOut, AnUnreachableServerStillSignsOut) {
  // Port 1 on loopback stands for a server that cannot be reached; signing out must still clear
  // the tokens.
  HostFixture f(Config{"http://127.0.0.1:1", "c", "d", ""});
  set_tokens(f.state, Tokens{"a1", "r1", std::nullopt});
  sign_out(f.host);
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
}

}  // namespace
}  // namespace tarn
