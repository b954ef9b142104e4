// Every network-failure text listed in host/network-errors.json is produced here for real through
// tarn_api, and must contain its entry's fragment; the interface recognises an unreachable Outline
// by those fragments, so host texts that are not network failures must contain none of them.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <fstream>
#include <thread>

#include "forwarding.h"
#include "sign_in.h"
#include "test_server.h"
#include "test_support.h"
#include "token_cache.h"

// Name resolution that never answers, for names under "stall.invalid": libcurl's resolver thread
// calls this definition instead of the C library's, which serves every other name.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
  using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (node != nullptr && std::string_view(node).ends_with("stall.invalid")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    return EAI_AGAIN;
  }
  return real(node, service, hints, result);
}

namespace tarn {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using nlohmann::json;
using testing::Answer;
using testing::HostFixture;
using testing::Request;
using testing::TestServer;

// The text tarn_api rejects with when Outline is at `outline_url`.
std::string api_failure(const std::string& outline_url) {
  HostFixture f(Config{outline_url, "client", "doc", ""});
  f.host.settings.http.connect_timeout = std::chrono::milliseconds(1000);
  f.host.settings.http.low_speed_time = std::chrono::seconds(1);
  set_tokens(f.state, Tokens{"a1", std::nullopt, std::nullopt});
  auto result = tarn_api(f.host, "auth.info", nullptr);
  return result ? "(no failure: status " + std::to_string(result->status) + ")" : result.error();
}

std::string against(Answer::Kind kind) {
  TestServer server([kind](const Request&) { return Answer::of(kind); });
  return api_failure(server.url());
}

std::string refused() {
  asio::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  unsigned short port = probe.local_endpoint().port();
  probe.close();
  return api_failure("http://127.0.0.1:" + std::to_string(port));
}

// A listener whose backlog is full: the kernel drops further connection attempts, so connecting
// hangs until the connect timeout.
std::string connect_timeout() {
  asio::io_context io;
  tcp::acceptor full(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  full.listen(0);
  // Connection attempts that do not wait, until the queue is full and SYNs go unanswered.
  std::vector<int> fillers;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(full.local_endpoint().port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 16; ++i) {
    int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(filler);
  }
  std::string text = api_failure("http://127.0.0.1:" + std::to_string(full.local_endpoint().port()));
  for (int filler : fillers) ::close(filler);
  return text;
}

// The failure of one call to a loopback server that reads the request, writes `reply` and then
// either holds the connection a moment (`close_at_once` false) or closes it at once.
std::string failure_against_reply(const std::string& scheme, const std::string& reply, bool close_at_once) {
  asio::io_context io;
  tcp::acceptor server(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::thread answer([&] {
    tcp::socket peer(io);
    server.accept(peer);
    std::array<char, 4096> request;
    boost::system::error_code ec;
    peer.read_some(asio::buffer(request), ec);
    asio::write(peer, asio::buffer(reply), ec);
    if (close_at_once) {
      peer.close(ec);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  std::string text = api_failure(scheme + "://127.0.0.1:" + std::to_string(server.local_endpoint().port()));
  answer.join();
  return text;
}

// TLS spoken to a server that answers in plain HTTP.
std::string tls_to_plain_server() {
  return failure_against_reply("https", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", false);
}

// A server that starts its answer and closes the connection halfway through the body.
std::string cut_answer() {
  return failure_against_reply(
      "http", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"ok\":", true);
}

const std::map<std::string, std::function<std::string()>>& producers() {
  static const std::map<std::string, std::function<std::string()>> table = {
      {"connection refused", refused},
      {"host not resolved", [] { return api_failure("http://name.invalid"); }},
      {"name resolution timed out", [] { return api_failure("http://outline.stall.invalid"); }},
      {"connect time-out", connect_timeout},
      {"stalled connection", [] { return against(Answer::Kind::never); }},
      {"connection reset", [] { return against(Answer::Kind::reset); }},
      {"closed without answer", [] { return against(Answer::Kind::close); }},
      {"answer cut off", cut_answer},
      {"TLS failure", tls_to_plain_server},
  };
  return table;
}

json listed_failures() {
  std::ifstream file(TARN_SOURCE_DIR "/host/network-errors.json");
  return json::parse(file).at("failures");
}

bool contains_ignoring_case(std::string text, std::string fragment) {
  auto lower = [](std::string& s) { std::transform(s.begin(), s.end(), s.begin(), ::tolower); };
  lower(text);
  lower(fragment);
  return text.find(fragment) != std::string::npos;
}

class NetworkFailure : public ::testing::TestWithParam<std::string> {};

TEST_P(NetworkFailure, ProducesTheListedFragments) {
  const std::string& failure = GetParam();
  std::string text = producers().at(failure)();
  int entries = 0;
  for (const json& entry : listed_failures()) {
    if (entry.at("failure") != failure) continue;
    entries += 1;
    std::string fragment = entry.at("fragment");
    EXPECT_TRUE(contains_ignoring_case(text, fragment)) << "'" << text << "' lacks '" << fragment << "'";
    EXPECT_TRUE(contains_ignoring_case(entry.at("example"), fragment)) << fragment;
  }
  EXPECT_GT(entries, 0) << failure << " has no entry; the text was: " << text;
}

INSTANTIATE_TEST_SUITE_P(Real, NetworkFailure,
                         ::testing::Values("connection refused", "host not resolved",
                                           "name resolution timed out", "connect time-out",
                                           "stalled connection", "connection reset",
                                           "closed without answer", "answer cut off",
                                           "TLS failure"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

TEST(NetworkFailureList, EveryEntryNamesAFailureThatIsProducedHere) {
  json failures = listed_failures();
  ASSERT_FALSE(failures.empty());
  for (const json& entry : failures) {
    EXPECT_EQ(producers().count(entry.at("failure").get<std::string>()), 1u) << entry.dump();
    EXPECT_FALSE(entry.at("fragment").get<std::string>().empty());
  }
}

TEST(NetworkFailureList, TextsThatAreNotNetworkFailuresContainNoFragment) {
  std::vector<std::string> texts;
  {
    HostFixture f(Config{"http://127.0.0.1:1", "client", "doc", ""});
    texts.push_back(tarn_api(f.host, "auth.info", nullptr).error());
  }
  for (Answer answer : {Answer::json(400, R"({"error":"invalid_grant"})"),
                        Answer::json(401, R"({"error_description":"Code expired"})"),
                        Answer::json(500, R"({})"), Answer::json(200, R"({})"),
                        Answer::text(502, "text/html", "<html>Bad gateway</html>")}) {
    TestServer server([&](const Request&) { return answer; });
    HostFixture f(Config{server.url(), "client", "doc", ""});
    texts.push_back(post_token(f.host, FormPairs{}).error());
  }
  texts.insert(texts.end(), {"Sessione scaduta: nessun refresh token.", "Timeout: login non completato.",
                             "TARN_RICH_API_URL non configurato.", "Percorso API non valido."});
  for (const std::string& text : texts) {
    for (const json& entry : listed_failures()) {
      EXPECT_FALSE(contains_ignoring_case(text, entry.at("fragment"))) << text << " / " << entry.dump();
    }
  }
}

}  // namespace
}  // namespace tarn
