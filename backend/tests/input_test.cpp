// Bad input at the HTTP level: oversized, malformed, slow and never-ending requests get a clear
// answer or a close, and the backend goes on serving.
#include "backend_fixture.hpp"

namespace backend::testing {
namespace {

using json = nlohmann::json;

class Input : public BackendTest {
 protected:
  void adjust(Options& options) override { options.request_timeout = std::chrono::milliseconds(1000); }

  void expect_still_serving() { EXPECT_EQ(backend_client().request("GET", "/_health").status, 200); }
};

TEST_F(Input, OversizedBodiesAreRefusedBeforeTheyAreRead) {
  const Reply big = post("shares/info", {{"documentId", std::string(100 * 1024, 'x')}}, ada());
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(json::parse(big.body), json({{"error", "The request body is too large."}}));

  // Announced lengths are refused from the header alone.
  const std::string announced = backend_client().raw(
      "POST /tarn/webhook HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n"
      "Outline-Signature: t=" + std::to_string(now_ms()) + ",s=00\r\n\r\n{");
  EXPECT_EQ(announced.rfind("HTTP/1.1 413", 0), 0u) << announced;

  // A chunked body that runs past the limit.
  std::string chunked = "POST /tarn/shares/info HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 20; ++i) chunked += "1000\r\n" + std::string(0x1000, 'a') + "\r\n";
  EXPECT_EQ(backend_client().raw(chunked).rfind("HTTP/1.1 413", 0), 0u);
  expect_still_serving();
}

TEST_F(Input, GarbageAndHugeHeadersGetAnAnswerAndAClose) {
  EXPECT_EQ(backend_client().raw("HELLO THERE\r\n\r\n", true).rfind("HTTP/1.1 400", 0), 0u);
  EXPECT_EQ(backend_client().raw(std::string(4096, '\x01') + "\r\n\r\n", true).rfind("HTTP/1.1 400", 0), 0u);
  const std::string huge = "GET /_health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(32 * 1024, 'h') + "\r\n\r\n";
  EXPECT_EQ(backend_client().raw(huge, true).rfind("HTTP/1.1 431", 0), 0u);
  expect_still_serving();
}

TEST_F(Input, ATargetThatIsNotUtf8IsAnsweredInJson) {
  // The 404 quotes the path; its stray bytes become replacement characters.
  const std::string answer = backend_client().raw("GET /ta\x8e\x91 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << answer;
  const std::size_t body = answer.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos) << answer;
  EXPECT_EQ(json::parse(answer.substr(body + 4), nullptr, false),
            json({{"error", "There is nothing at /ta\uFFFD\uFFFD."}}));
  expect_still_serving();
}

TEST_F(Input, ASlowClientIsCutOff) {
  const auto started = std::chrono::steady_clock::now();
  // Half a header, then nothing: the connection ends when the request time is up.
  const std::string answer = backend_client().raw("POST /tarn/shares/info HTTP/1.1\r\nHost: x\r\n");
  EXPECT_EQ(answer, "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // A header whose body never comes.
  const std::string body_missing =
      backend_client().raw("POST /tarn/shares/info HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n{");
  EXPECT_EQ(body_missing, "");
  expect_still_serving();
}

TEST_F(Input, AClientThatWaitsToSendItsBodyIsToldToGoOn) {
  const std::string answers = backend_client().raw(
      "POST /tarn/shares/info HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n"
      "Connection: close\r\n\r\n{}");
  EXPECT_EQ(answers.rfind("HTTP/1.1 100 Continue\r\n", 0), 0u) << answers;
  EXPECT_NE(answers.find("HTTP/1.1 401"), std::string::npos) << answers;

  // One that announces too large a body is refused instead of being asked for it.
  const std::string refused = backend_client().raw(
      "POST /tarn/shares/info HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 1000000\r\n\r\n");
  EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused;
  EXPECT_EQ(refused.find("100 Continue"), std::string::npos) << refused;
}

TEST_F(Input, ConnectionsAreKeptForSeveralRequests) {
  const std::string two = "GET /_health HTTP/1.1\r\nHost: x\r\n\r\nGET /_health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  const std::string answers = backend_client().raw(two);
  EXPECT_EQ(answers.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_NE(answers.find("HTTP/1.1 200", 10), std::string::npos);
}

}  // namespace
}  // namespace backend::testing
