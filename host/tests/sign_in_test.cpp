// Sign-in against the real loopback listener on 127.0.0.1:53682 (these tests hold the port in
// turn: CTest resource lock "port53682").
#include "sign_in.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <boost/asio.hpp>
#include <future>
#include <thread>

#include "loopback_listener.h"
#include "pkce.h"
#include "test_server.h"
#include "test_support.h"
#include "token_cache.h"

namespace tarn {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using nlohmann::json;
using testing::Answer;
using testing::HostFixture;
using testing::Request;
using testing::TestServer;

// The port the listener under test opens. The Host header in get and the redirect_uri expected in
// the sign-in tests spell out the same number.
constexpr unsigned short port = 53682;

// Only the wait limit is changed. The ten-second default bounds a stuck test while leaving time
// for the visiting thread to connect.
LoopbackOptions quick_listener(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  LoopbackOptions options;
  options.wait_limit = limit;
  return options;
}

// Connects `socket` to the listener, retrying while it is not open yet.
boost::system::error_code connect_to_listener(tcp::socket& socket) {
  boost::system::error_code ec;
  // Up to 200 tries 20 ms apart, about four seconds in all, cover the gap between starting
  // wait_for_code on another thread and its port starting to listen.
  for (int attempt = 0; attempt < 200; ++attempt) {
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (!ec) break;
    // Closing after a failed attempt lets the next connect open the socket afresh.
    socket.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Returns the last attempt's error, so the caller sees success only if one of the attempts
  // connected.
  return ec;
}

// Connects to the listener, sends `bytes`, and returns everything the listener answers until it
// closes the connection.
std::string exchange(const std::string& bytes) {
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec = connect_to_listener(socket);
  // The failure comes back as text, so an EXPECT_EQ against the expected answer fails and shows
  // the reason.
  if (ec) return "connect failed: " + ec.message();
  asio::write(socket, asio::buffer(bytes), ec);
  std::string answer;
  std::array<char, 4096> chunk;
  // Reads until the first error, which is eof once the listener closes after answering, so the
  // whole answer is collected.
  while (true) {
    size_t n = socket.read_some(asio::buffer(chunk), ec);
    answer.append(chunk.data(), n);
    if (ec) break;
  }
  return answer;
}

std::string get(const std::string& target) {
  return exchange("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:53682\r\n\r\n");
}

// These are built with the same listener_answer the listener uses, so tests compare complete
// responses byte for byte.
const std::string completion_answer = listener_answer(completion_page);
const std::string ok_answer = listener_answer("ok");

// A two-byte body "ok" gives Content-Length: 2. The page's length is pinned at 284 so that its
// header line can be checked exactly.
TEST(CompletionPage, IsTheFixed284BytePageInAFullAnswer) {
  EXPECT_EQ(completion_page.size(), 284u);
  EXPECT_EQ(ok_answer,
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 2\r\n"
            "Connection: close\r\n\r\nok");
  EXPECT_TRUE(completion_answer.ends_with("\r\nContent-Length: 284\r\nConnection: close\r\n\r\n" +
                                          std::string(completion_page)));
}

// One redirect target and the code or error wait_for_code must return when it expects the state
// "St4te".
struct RedirectCase {
  const char* name;
  std::string target;
  Result<std::string> expected;
};

class WaitForCode : public ::testing::TestWithParam<RedirectCase> {};

// In every case, error cases included, the redirect is answered with the completion page before
// wait_for_code returns its result.
TEST_P(WaitForCode, AnswersTheCompletionPageThenDecides) {
  auto waiting = std::async(std::launch::async, [] { return wait_for_code("St4te", quick_listener()); });
  EXPECT_EQ(get(GetParam().target), completion_answer);
  Result<std::string> result = waiting.get();
  const auto& expected = GetParam().expected;
  // Comparing ok() first keeps the dereference below valid. The message shows either the value or
  // the error.
  ASSERT_EQ(result.ok(), expected.ok()) << (result ? *result : result.error());
  if (expected.ok()) {
    EXPECT_EQ(*result, *expected);
  } else {
    EXPECT_EQ(result.error(), expected.error());
  }
}

// The cases trace the parsing rules. A path that only starts with /oauth still counts. Percent and
// plus encodings are decoded, so a%2Fb+c gives "a/b c". A repeated name keeps its last value (code
// c2, state St4te). An error parameter is reported before the state is checked. The state is
// compared case-sensitively and must be present. A matching state with no code still fails.
INSTANTIATE_TEST_SUITE_P(
    Redirects, WaitForCode,
    ::testing::Values(
        RedirectCase{"CodeAndState", "/oauth?code=c1&state=St4te", std::string("c1")},
        RedirectCase{"PrefixOnly", "/oauthx?code=c1&state=St4te", std::string("c1")},
        RedirectCase{"EncodedValues", "/oauth?state=St4te&code=a%2Fb+c", std::string("a/b c")},
        RedirectCase{"LastValueCounts", "/oauth?code=c1&state=x&code=c2&state=St4te", std::string("c2")},
        RedirectCase{"ErrorWinsOverWrongState", "/oauth?error=access_denied&state=wrong",
                     error("Outline ha rifiutato il login: access_denied")},
        RedirectCase{"StateDiffersInCase", "/oauth?code=c1&state=st4te",
                     error("State non corrispondente, login annullato.")},
        RedirectCase{"StateMissing", "/oauth?code=c1", error("State non corrispondente, login annullato.")},
        RedirectCase{"CodeMissing", "/oauth?state=St4te", error("Nessun authorization code nella risposta.")}),
    [](const auto& info) { return std::string(info.param.name); });

// Other paths, unparsable bytes, a bare method and an oversized header each get "ok" and leave the
// wait running. Only the later redirect ends it.
TEST(WaitForCodeListener, StrayRequestsGetOkUntilTheRedirectArrives) {
  auto waiting = std::async(std::launch::async, [] { return wait_for_code("s", quick_listener()); });
  EXPECT_EQ(get("/favicon.ico"), ok_answer);
  EXPECT_EQ(exchange(std::string("\x01\x02\xff garbage\r\n\r\n", 16)), ok_answer);
  EXPECT_EQ(exchange("GET\r\n\r\n"), ok_answer);
  // An oversized request is read once, up to 8192 bytes; its first line still counts.
  EXPECT_EQ(exchange("GET /x HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n").substr(0, 15),
            "HTTP/1.1 200 OK");
  EXPECT_EQ(get("/oauth?code=done&state=s"), completion_answer);
  Result<std::string> result = waiting.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "done");
}

TEST(WaitForCodeListener, AnUnparsableRedirectClosesWithoutAnswerAndFails) {
  auto waiting = std::async(std::launch::async, [] { return wait_for_code("s", quick_listener()); });
  // A redirect whose address the URL parser rejects closes the connection with no HTTP answer, so
  // exchange returns an empty string.
  EXPECT_EQ(exchange("GET /oauth?code=\x7f HTTP/1.1\r\n\r\n"), "");
  Result<std::string> result = waiting.get();
  ASSERT_FALSE(result);
  // The URL parser's own description of the same address.
  CURLU* url = curl_url();
  CURLUcode code = curl_url_set(url, CURLUPART_URL, "http://127.0.0.1/oauth?code=\x7f", 0);
  curl_url_cleanup(url);
  ASSERT_NE(code, CURLUE_OK);
  // The expected message comes from libcurl itself, so the test follows the installed library's
  // wording instead of a fixed string.
  EXPECT_EQ(result.error(), curl_url_strerror(code));
}

TEST(WaitForCodeListener, TimesOutAndFreesThePort) {
  auto started = std::chrono::steady_clock::now();
  // With no peer at all, the wait ends at its limit. The 5-second bound shows the 300 ms limit is
  // used, not the default.
  Result<std::string> result = wait_for_code("s", quick_listener(std::chrono::milliseconds(300)));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Timeout: login non completato.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  // The port is free again: a second wait opens it and times out in turn.
  EXPECT_EQ(wait_for_code("s", quick_listener(std::chrono::milliseconds(100))).error(),
            "Timeout: login non completato.");
}

// An idle connection does not extend the wait: the limit still ends it while the peer stays
// connected.
TEST(WaitForCodeListener, APeerThatNeverSendsIsCutOffByTheTimeLimit) {
  auto waiting = std::async(std::launch::async, [] {
    return wait_for_code("s", quick_listener(std::chrono::milliseconds(500)));
  });
  asio::io_context io;
  tcp::socket silent(io);
  ASSERT_FALSE(connect_to_listener(silent));
  EXPECT_EQ(waiting.get().error(), "Timeout: login non completato.");
}

// Browsers open spare connections ahead of need and may never send anything on them.
TEST(WaitForCodeListener, SilentConnectionsOpenedFirstDoNotHoldTheRedirectBack) {
  auto started = std::chrono::steady_clock::now();
  auto waiting = std::async(std::launch::async, [] { return wait_for_code("s", quick_listener()); });
  asio::io_context io;
  std::vector<tcp::socket> spare;
  for (int i = 0; i < 3; ++i) {
    spare.emplace_back(io);
    ASSERT_FALSE(connect_to_listener(spare.back()));
  }
  // One spare connection is dropped with a reset, as a browser may do.
  spare.back().set_option(asio::socket_base::linger(true, 0));
  spare.back().close();

  EXPECT_EQ(get("/favicon.ico"), ok_answer);
  EXPECT_EQ(get("/oauth?code=c1&state=s"), completion_answer);
  Result<std::string> result = waiting.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "c1");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  // The listener has closed the silent ones it was still holding.
  std::array<char, 16> chunk;
  boost::system::error_code ec;
  spare.front().read_some(asio::buffer(chunk), ec);
  // Reading eof from the first spare shows the listener closed it after the wait, instead of
  // leaving it open.
  EXPECT_EQ(ec, asio::error::eof);
}

// The redirect arrives on the earlier of two open connections while the later one stays idle, so
// the listener must read whichever connection has data.
TEST(WaitForCodeListener, ARedirectOnAConnectionOpenedEarlierStillCounts) {
  auto waiting = std::async(std::launch::async, [] { return wait_for_code("s", quick_listener()); });
  asio::io_context io;
  tcp::socket early(io), later(io);
  ASSERT_FALSE(connect_to_listener(early));
  ASSERT_FALSE(connect_to_listener(later));
  asio::write(early, asio::buffer(std::string("GET /oauth?code=c2&state=s HTTP/1.1\r\n\r\n")));
  EXPECT_EQ(waiting.get().value(), "c2");
}

TEST(WaitForCodeListener, ATakenPortFailsWithTheSystemsDescription) {
  asio::io_context io;
  // Holding the port here makes the listener's own bind fail. The message joins the port number
  // with the system's text for the error.
  tcp::acceptor taken(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  Result<std::string> result = wait_for_code("s", quick_listener());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Porta 53682 non disponibile: Address already in use");
}

// --- The whole sign-in ------------------------------------------------------------------------

// Plays the browser: reads the authorisation address, then requests the icon and the redirect.
// With `spare_connections`, it first opens that many connections and sends nothing on them, as
// browsers do ahead of need.
class BrowserStandIn final : public UrlOpener {
 public:
  explicit BrowserStandIn(std::function<std::string(const FormPairs& query)> redirect_target,
                          int spare_connections = 0)
      : redirect_target_(std::move(redirect_target)), spare_connections_(spare_connections) {}
  ~BrowserStandIn() override {
    // Waiting here, before any member is destroyed, keeps the visit thread from writing to fields
    // that no longer exist.
    if (visit_.valid()) visit_.wait();
  }

  // Records the address and returns at once, as a browser launch does. The visit runs on its own
  // thread so that sign_in can wait for the redirect meanwhile, and connect_to_listener's retries
  // cover the time before the port opens.
  Result<Unit> open(const std::string& url) override {
    opened = url;
    // With no '?' in the address, find returns npos and npos + 1 wraps to 0, so the whole address
    // is decoded.
    FormPairs query = form_decode(url.substr(url.find('?') + 1));
    // The query is captured by value because the local copy ends when open returns.
    visit_ = std::async(std::launch::async, [this, query] {
      asio::io_context io;
      std::vector<tcp::socket> spare;
      for (int i = 0; i < spare_connections_; ++i) {
        spare.emplace_back(io);
        connect_to_listener(spare.back());
      }
      favicon_answer = get("/favicon.ico");
      redirect_answer = get(redirect_target_(query));
    });
    return Unit{};
  }

  // Filled in by the visit thread. The tests read them after sign_in has returned.
  std::string opened, favicon_answer, redirect_answer;

 private:
  std::function<std::string(const FormPairs&)> redirect_target_;
  int spare_connections_;
  std::future<void> visit_;
};

// Returns the first value for the name, or an empty string when the name is absent.
std::string value_of(const FormPairs& pairs, const std::string& name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return value;
  }
  return {};
}

TEST(SignIn, CompletesThePkceFlowAndStoresTheTokens) {
  std::string challenge;
  // The fake token endpoint answers 200 only when the posted verifier maps through challenge_for
  // to the challenge seen in the authorisation address, so a success proves the two belong
  // together.
  TestServer outline([&](const Request& request) {
    auto form = form_decode(request.body);
    bool verified = challenge_for(value_of(form, "code_verifier")) == challenge;
    return verified ? Answer::json(200, R"({"access_token":"a1","refresh_token":"r1","expires_in":60})")
                    : Answer::json(400, R"({"error":"invalid_grant"})");
  });
  HostFixture f(Config{outline.url(), "client-1", "doc", ""});
  f.host.settings.loopback = quick_listener();
  BrowserStandIn browser([&](const FormPairs& query) {
    challenge = value_of(query, "code_challenge");
    return "/oauth?code=c0de&state=" + value_of(query, "state");
  });
  Host host{f.state, browser, f.host.settings, f.host.now};

  auto result = sign_in(host);
  ASSERT_TRUE(result) << result.error();
  // expires_in 60 becomes an expiry 60 seconds after the fixture's clock value f.now.
  EXPECT_EQ(current_tokens(f.state), (Tokens{"a1", "r1", f.now + 60}));
  EXPECT_EQ(f.store.secret(), stored_form(Tokens{"a1", "r1", f.now + 60}));

  // The authorisation address: the parameters in order, the scope as one text.
  FormPairs query = form_decode(browser.opened.substr(browser.opened.find('?') + 1));
  ASSERT_EQ(query.size(), 7u);
  std::vector<std::string> names;
  for (const auto& pair : query) names.push_back(pair.first);
  EXPECT_EQ(names, (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope", "state",
                                             "code_challenge", "code_challenge_method"}));
  // The prefix pins the encoding: the redirect_uri's colon and slashes become %3A and %2F, and the
  // scope's spaces become '+'.
  EXPECT_TRUE(browser.opened.starts_with(outline.url() + "/oauth/authorize?client_id=client-1&"
                                                         "redirect_uri=http%3A%2F%2F127.0.0.1%3A53682%2Foauth&"
                                                         "response_type=code&scope=%2Fapi%2Fauth.info+"))
      << browser.opened;
  EXPECT_EQ(value_of(query, "scope"), requested_scope);
  // The 19 route scopes of the interface, then the 8 the backend needs for sharing, same form.
  EXPECT_EQ(requested_scope,
            "/api/auth.info /api/collections.list /api/collections.create /api/collections.documents "
            "/api/documents.info /api/documents.list /api/documents.search /api/documents.create "
            "/api/documents.update /api/documents.delete /api/collections.delete /api/documents.memberships "
            "/api/collections.memberships /api/userMemberships.list /api/users.list /api/attachments.create "
            "/api/attachments.redirect /api/files.create /api/files.get /api/shares.info /api/shares.create "
            "/api/shares.update /api/shares.revoke /api/documents.add_user /api/documents.remove_user "
            "/api/collections.add_user /api/collections.remove_user");
  // The state is 24 characters long. The verifier checked below is 64.
  EXPECT_EQ(value_of(query, "state").size(), 24u);
  EXPECT_EQ(value_of(query, "code_challenge_method"), "S256");
  // The stray icon request got "ok", and the redirect got the completion page.
  EXPECT_EQ(browser.favicon_answer, ok_answer);
  EXPECT_EQ(browser.redirect_answer, completion_answer);

  // The exchange: the form in order, with the verifier behind the challenge.
  Request exchange_request = outline.requests().at(0);
  // The first request the server received is the code exchange. Its form carries the redirected
  // code and the same redirect_uri, shown here decoded.
  EXPECT_EQ(exchange_request.target, "/oauth/token");
  FormPairs form = form_decode(exchange_request.body);
  ASSERT_EQ(form.size(), 5u);
  EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"grant_type", "authorization_code"}));
  EXPECT_EQ(form[1], (std::pair<std::string, std::string>{"code", "c0de"}));
  EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"client_id", "client-1"}));
  EXPECT_EQ(form[3], (std::pair<std::string, std::string>{"redirect_uri", "http://127.0.0.1:53682/oauth"}));
  EXPECT_EQ(form[4].first, "code_verifier");
  EXPECT_EQ(form[4].second.size(), 64u);
}

TEST(SignIn, CompletesWithABrowserThatOpensSpareConnectionsFirst) {
  TestServer outline([](const Request&) {
    return Answer::json(200, R"({"access_token":"a2","refresh_token":"r2"})");
  });
  HostFixture f(Config{outline.url(), "client-1", "doc", ""});
  BrowserStandIn browser(
      [](const FormPairs& query) { return "/oauth?code=c0de&state=" + value_of(query, "state"); },
      /*spare_connections=*/2);
  Host host{f.state, browser, f.host.settings, f.host.now};
  host.settings.loopback = quick_listener();

  auto started = std::chrono::steady_clock::now();
  auto result = sign_in(host);
  ASSERT_TRUE(result) << result.error();
  // Two idle connections before the icon and the redirect still let sign-in finish within 5
  // seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // A token answer without expires_in leaves the expiry unset.
  EXPECT_EQ(current_tokens(f.state), (Tokens{"a2", "r2", std::nullopt}));
  EXPECT_EQ(browser.redirect_answer, completion_answer);
}

// An error redirect fails before any token request: the server sees no request and the earlier
// tokens stay in place, even though the redirect carries no state.
TEST(SignIn, ARefusedAuthorisationStoresNothing) {
  TestServer outline([](const Request&) { return Answer::json(200, R"({"access_token":"x"})"); });
  HostFixture f(Config{outline.url(), "client-1", "doc", ""});
  Tokens existing{"old", std::nullopt, std::nullopt};
  set_tokens(f.state, existing);
  BrowserStandIn browser([](const FormPairs&) { return "/oauth?error=access_denied"; });
  Host host{f.state, browser, f.host.settings, f.host.now};
  host.settings.loopback = quick_listener();
  auto result = sign_in(host);
  EXPECT_EQ(result.error(), "Outline ha rifiutato il login: access_denied");
  EXPECT_EQ(current_tokens(f.state), existing);
  EXPECT_EQ(outline.request_count(), 0u);
}

TEST(SignIn, ATokenEndpointRefusalIsReported) {
  TestServer outline([](const Request&) { return Answer::json(400, R"({"error":"invalid_grant"})"); });
  HostFixture f(Config{outline.url(), "client-1", "doc", ""});
  BrowserStandIn browser([](const FormPairs& q) { return "/oauth?code=c&state=" + value_of(q, "state"); });
  Host host{f.state, browser, f.host.settings, f.host.now};
  host.settings.loopback = quick_listener();
  // The expected text names status 400 with its standard phrase, followed by the error value from
  // the body.
  EXPECT_EQ(sign_in(host).error(), "Token endpoint 400 Bad Request: invalid_grant");
  EXPECT_EQ(current_tokens(f.state), std::nullopt);
}

TEST(SignIn, AnInvalidServerAddressFailsBeforeTheBrowserOpens) {
  // For each malformed address, opener.opened stays empty, which shows the address is checked
  // before the browser is asked.
  for (const char* outline_url : {"", "not a url", "ht tp://x"}) {
    HostFixture f(Config{outline_url, "client-1", "doc", ""});
    auto result = sign_in(f.host);
    ASSERT_FALSE(result) << outline_url;
    EXPECT_FALSE(result.error().empty());
    EXPECT_TRUE(f.opener.opened.empty()) << outline_url;
  }
  HostFixture f(Config{"", "client-1", "doc", ""});
  // The empty address fails with libcurl's text for a bad scheme.
  EXPECT_EQ(sign_in(f.host).error(), curl_url_strerror(CURLUE_BAD_SCHEME));
}

// Every address of this machine other than 127.0.0.1 that a peer could try the port on: other
// loopback addresses, and each address of each network interface.
std::vector<asio::ip::address> other_addresses() {
  // These two loopback addresses do not depend on any interface, so they are probed even if the
  // interface list cannot be read.
  std::vector<asio::ip::address> found{asio::ip::make_address("127.0.0.2"), asio::ip::make_address("::1")};
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return found;
  for (ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
    // Some interfaces have no address; such entries are skipped.
    if (entry->ifa_addr == nullptr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(entry->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)) continue;  // needs a scope to reach
      inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    } else {
      continue;
    }
    auto address = asio::ip::make_address(text);
    if (address != asio::ip::make_address("127.0.0.1")) found.push_back(address);
  }
  freeifaddrs(interfaces);
  return found;
}

// True only if a TCP connection succeeds. The socket closes when the function returns.
bool answers_on(const asio::ip::address& address) {
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect(tcp::endpoint(address, port), ec);
  return !ec;
}

// Signs in like a browser, but first tries the port on every other address of the machine.
class ProbingBrowser final : public UrlOpener {
 public:
  ~ProbingBrowser() override {
    if (visit_.valid()) visit_.wait();
  }
  // The visit first confirms the listener is open on 127.0.0.1. It then probes every other address
  // while the listener is still waiting, and only then sends the redirect so that sign_in can
  // finish.
  Result<Unit> open(const std::string& url) override {
    FormPairs query = form_decode(url.substr(url.find('?') + 1));
    visit_ = std::async(std::launch::async, [this, query] {
      asio::io_context io;
      tcp::socket first(io);
      listening = !connect_to_listener(first);
      for (const auto& address : other_addresses()) {
        if (answers_on(address)) answered_elsewhere.push_back(address.to_string());
      }
      get("/oauth?code=c0de&state=" + value_of(query, "state"));
    });
    return Unit{};
  }
  bool listening = false;
  std::vector<std::string> answered_elsewhere;

 private:
  std::future<void> visit_;
};

// The listener is the one way into the host from outside the process: it must answer on
// 127.0.0.1 alone, and only while a sign-in waits for its redirect.
TEST(SignIn, TheListenerAnswersOnlyOnLoopbackAndOnlyWhileASignInWaits) {
  const auto loopback = asio::ip::make_address("127.0.0.1");
  TestServer outline([](const Request&) { return Answer::json(200, R"({"access_token":"a3"})"); });
  HostFixture f(Config{outline.url(), "client-1", "doc", ""});
  ProbingBrowser browser;
  Host host{f.state, browser, f.host.settings, f.host.now};
  host.settings.loopback = quick_listener();

  EXPECT_FALSE(answers_on(loopback));
  auto result = sign_in(host);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(browser.listening);
  EXPECT_EQ(browser.answered_elsewhere, std::vector<std::string>{});
  EXPECT_FALSE(answers_on(loopback));

  // A sign-in that fails closes the port as well.
  BrowserStandIn refusing([](const FormPairs&) { return "/oauth?error=access_denied"; });
  // Reusing host.settings gives the refused sign-in the same quick listener.
  Host refused{f.state, refusing, host.settings, f.host.now};
  EXPECT_FALSE(sign_in(refused));
  EXPECT_FALSE(answers_on(loopback));
}

class FailingOpener final : public UrlOpener {
 public:
  // Always fails, so the test can check that sign_in passes the opener's text through unchanged.
  Result<Unit> open(const std::string&) override { return error("No application is registered"); }
};

TEST(SignIn, ABrowserThatCannotOpenFailsWithItsDescription) {
  FailingOpener opener;
  // The server address parses, so the check made before opening passes and the opener's failure is
  // what gets reported.
  HostFixture f(Config{"http://127.0.0.1:1", "client-1", "doc", ""});
  Host host{f.state, opener, f.host.settings, f.host.now};
  EXPECT_EQ(sign_in(host).error(), "No application is registered");
}

}  // namespace
}  // namespace tarn
