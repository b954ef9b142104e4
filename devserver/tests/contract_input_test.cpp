// Bad input gets Outline's error envelope (never a crash or a hang), and authentication
// failures their 401s.
#include "test_server.hpp"

namespace devserver::testing {
namespace {

// Fixture for malformed-input tests. expect_envelope checks that the status, ok, error, the echoed
// status field and a string message all agree. On failure it prints the raw body, so a reply that
// cannot be parsed is still visible.
class BadInput : public DevserverTest {
 protected:
  void expect_envelope(const Reply& reply, int status, const std::string& error) {
    EXPECT_EQ(reply.status, status) << reply.body;
    const Json body = reply.json();
    EXPECT_EQ(body["ok"], false) << reply.body;
    EXPECT_EQ(body["error"], error) << reply.body;
    EXPECT_EQ(body["status"], status) << reply.body;
    EXPECT_TRUE(body["message"].is_string()) << reply.body;
  }
  // The server still answers normally afterwards.
  void expect_alive() { EXPECT_EQ(client().api("auth.info", Json::object(), ada()).status, 200); }
};

// One table row: a raw body POSTed to /api/<method>, plus the status, error code and optional
// exact message expected back. name becomes the gtest case name, so it must be a valid identifier
// and unique within the table.
struct BodyCase {
  const char* name;
  const char* method;
  std::string body;
  int status;
  const char* error;
  const char* message;  // "" when any message will do
};

class Bodies : public BadInput, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(Bodies, AreRefusedWithTheEnvelope) {
  // The body goes out byte for byte instead of through client().api. This lets malformed JSON and
  // non-object bodies reach the server unchanged.
  const Reply reply = client().request("POST", std::string("/api/") + GetParam().method, GetParam().body,
                                       {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + ada()}});
  expect_envelope(reply, GetParam().status, GetParam().error);
  // The empty message string has '\0' as its first character, so only rows that give a message
  // compare it exactly.
  if (*GetParam().message) {
    EXPECT_EQ(reply.json()["message"], GetParam().message);
  }
  // Each row ends with a normal call that must succeed, showing the bad body did not stop the
  // server from answering.
  expect_alive();
}

// Syntax failures and pagination problems expect invalid_request. Schema failures expect
// validation_error with a "field: problem" message, and an unknown method expects 404 not_found.
// The lambda turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, Bodies,
    ::testing::Values(
        BodyCase{"MalformedJson", "documents.info", "{\"id\": ", 400, "invalid_request", ""},
        BodyCase{"ArrayBody", "documents.info", "[1,2]", 400, "validation_error", "body: Expected object, received array"},
        BodyCase{"NumberId", "documents.info", R"({"id": 42})", 400, "validation_error", "id: Expected string, received number"},
        BodyCase{"MissingId", "documents.info", "{}", 400, "validation_error", "id: Required"},
        BodyCase{"NotAnId", "documents.info", R"({"id": "not an id!"})", 400, "validation_error", ""},
        BodyCase{"TitleNumber", "documents.create", R"({"title": 7})", 400, "validation_error",
                 "title: Expected string, received number"},
        BodyCase{"PublishString", "documents.create", R"({"publish": "yes"})", 400, "validation_error", ""},
        BodyCase{"RevisionFloat", "documents.update", R"({"id": "groceries1", "lastRevision": 1.5})", 400,
                 "validation_error", ""},
        BodyCase{"RevisionNull", "documents.update", R"({"id": "groceries1", "lastRevision": null})", 400,
                 "validation_error", "lastRevision: Expected number, received null"},
        BodyCase{"StatusFilterString", "documents.list", R"({"statusFilter": "draft"})", 400, "validation_error",
                 "statusFilter: Expected array, received string"},
        BodyCase{"CollectionStatusFilterObject", "collections.list", R"({"statusFilter": {}})", 400,
                 "validation_error", "statusFilter: Expected array, received object"},
        BodyCase{"UserIdsNumber", "users.list", R"({"ids": 5})", 400, "validation_error",
                 "ids: Expected array, received number"},
        BodyCase{"LimitTooLarge", "documents.list", R"({"limit": 101})", 400, "invalid_request",
                 "Pagination limit is too large (max 100)"},
        BodyCase{"LimitZero", "collections.list", R"({"limit": 0})", 400, "invalid_request", ""},
        BodyCase{"LimitWord", "users.list", R"({"limit": "many"})", 400, "invalid_request", ""},
        BodyCase{"NegativeOffset", "documents.search", R"({"offset": -1})", 400, "invalid_request", ""},
        BodyCase{"UnknownMethod", "documents.explode", "{}", 404, "not_found", "Endpoint not found"},
        BodyCase{"BadEnum", "documents.list", R"({"sort": "size"})", 400, "validation_error", ""},
        BodyCase{"Utf8Garbage", "documents.create", "{\"title\": \"\xff\xfe\"}", 400, "invalid_request", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadInput, LimitMayComeFromTheQueryString) {
  // limit=1 in the query string cuts the listing to one item, even with an empty JSON body. A
  // non-numeric query limit gets the same invalid_request as a bad limit in the body.
  const Reply reply = client().request("POST", "/api/documents.list?limit=1", "{}",
                                       {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + ada()}});
  EXPECT_EQ(reply.json()["data"].size(), 1u);
  expect_envelope(client().request("POST", "/api/documents.list?limit=abc", "{}",
                                   {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + ada()}}),
                  400, "invalid_request");
}

TEST_F(BadInput, GetOnAPostMethodIsNotFound) {
  // A GET to an API method is answered as an unknown route. It gets the same 404 envelope as a
  // path outside the API.
  expect_envelope(client().request("GET", "/api/documents.info?id=groceries1", "", {{"Authorization", "Bearer " + ada()}}),
                  404, "not_found");
  expect_envelope(client().request("GET", "/no/such/page"), 404, "not_found");
}

TEST_F(BadInput, FormEncodedBodiesAreAccepted) {
  const Reply reply = client().request("POST", "/api/documents.info", "id=groceries1",
                                       {{"Content-Type", "application/x-www-form-urlencoded"},
                                        {"Authorization", "Bearer " + ada()}});
  EXPECT_EQ(reply.status, 200) << reply.body;
}

TEST_F(BadInput, OversizedBodyIs413AndTheConnectionEndsCleanly) {
  // The text alone is 6 MiB, so the request exceeds the body limit and must be refused with 413.
  // The follow-up call shows the connection ended without leaving the server stuck.
  const std::string huge = "{\"text\": \"" + std::string(6 * 1024 * 1024, 'a') + "\"}";
  const Reply reply = client().request("POST", "/api/documents.create", huge,
                                       {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + ada()}});
  expect_envelope(reply, 413, "payload_too_large");
  expect_alive();
}

// The limits hold without the server reading what it refuses: a Content-Length over the limit is
// answered before any of the body is sent, and a chunked body as soon as it passes the limit.
// (raw() keeps the connection open for sending and fails on its time limit if no answer comes.)
TEST_F(BadInput, ABodyOverTheLimitIsRefusedBeforeItArrives) {
  const std::string head = "POST /api/documents.create HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + ada() +
                           "\r\nContent-Type: application/json\r\n";
  // The declared length is 10^10 bytes, and only a few body bytes follow. A 413 must still begin
  // the answer, so the decision has to come from the header alone.
  const std::string announced = client().raw(head + "Content-Length: 10000000000\r\n\r\n{\"text\":\"");
  EXPECT_EQ(announced.rfind("HTTP/1.1 413 ", 0), 0u) << announced;

  std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string chunk(1024 * 1024, 'a');
  // Each chunk size line "100000" is hexadecimal for 1 MiB, matching the chunk. There are six
  // chunks and no terminating zero-size chunk, so the body never ends. Only a refusal on crossing
  // the limit can produce an answer.
  for (int i = 0; i < 6; ++i) chunked += "100000\r\n" + chunk + "\r\n";  // 6 MiB, never ended
  const std::string streamed = client().raw(chunked);
  EXPECT_EQ(streamed.rfind("HTTP/1.1 413 ", 0), 0u) << streamed.substr(0, 200);
  expect_alive();
}

TEST_F(BadInput, HeadersOverTheLimitAreRefusedBeforeTheyEnd) {
  std::string head = "POST /api/auth.info HTTP/1.1\r\nHost: x\r\n";
  while (head.size() < 80 * 1024) head += "X-Padding: " + std::string(1000, 'p') + "\r\n";
  const std::string answer = client().raw(head);  // the blank line never comes
  EXPECT_EQ(answer.rfind("HTTP/1.1 431 ", 0), 0u) << answer.substr(0, 200);
  expect_alive();
}

TEST_F(BadInput, TextOverTheLimitIsAValidationError) {
  // The text is one character past 1536000, yet the request stays far below the body limit. The
  // refusal is therefore a validation error, not a 413.
  const Reply reply = client().api("documents.create", {{"title", "Big"}, {"text", std::string(1536001, 'a')}}, ada());
  expect_envelope(reply, 400, "validation_error");
}

TEST_F(BadInput, GarbageOnTheSocketGetsAnAnswerAndAClose) {
  // The bytes do not form an HTTP request line. The server is expected to answer 400 with
  // invalid_request rather than wait for more.
  const std::string answer = client().raw("\x16\x03\x01 this is not http\r\n\r\n");
  EXPECT_NE(answer.find("400"), std::string::npos) << answer;
  EXPECT_NE(answer.find("invalid_request"), std::string::npos) << answer;
  // A request cut short by the client is dropped without an answer.
  EXPECT_EQ(client().raw("POST /api/auth.info HTTP/1.1\r\nContent-Length: 10\r\n\r\n{}", true), "");
  expect_alive();
}

TEST_F(BadInput, KeepAliveServesSeveralRequestsOnOneConnection) {
  // Content-Length 2 matches the "{}" body exactly, so the pipelined requests are framed
  // correctly. The final health check asks to close the connection. Three 200 status lines show
  // that all three requests were served on one connection.
  const std::string request = "POST /api/auth.info HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + ada() +
                              "\r\nContent-Length: 2\r\n\r\n{}";
  const std::string answers = client().raw(request + request + "GET /_health HTTP/1.1\r\nConnection: close\r\n\r\n");
  std::size_t count = 0;
  // Each search restarts one character past the previous match, so each status line is counted
  // exactly once.
  for (std::size_t at = answers.find("HTTP/1.1 200"); at != std::string::npos; at = answers.find("HTTP/1.1 200", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u) << answers;
}

TEST_F(BadInput, ExpectContinueIsAnswered) {
  // With Expect: 100-continue, the interim 100 response must come first. No token is sent, so the
  // final answer that follows is a 401.
  const std::string answers = client().raw(
      "POST /api/auth.info HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nConnection: close\r\n"
      "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(answers.rfind("HTTP/1.1 100 Continue\r\n", 0), 0u) << answers;
  EXPECT_NE(answers.find("HTTP/1.1 401"), std::string::npos) << answers;
}

// A row naming the request headers and the exact 401 message expected for them. The test appends
// Content-Type to every row.
struct AuthCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> headers;
  const char* message;
};

class Authentication : public BadInput, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(Authentication, FailuresAre401) {
  std::vector<std::pair<std::string, std::string>> headers = GetParam().headers;
  headers.emplace_back("Content-Type", "application/json");
  const Reply reply = client().request("POST", "/api/auth.info", "{}", headers);
  expect_envelope(reply, 401, "authentication_required");
  EXPECT_EQ(reply.json()["message"], GetParam().message);
}

// Rows cover a missing header, a well-shaped but unknown ol_at_ token, and a value that fails to
// decode. Headers that are not exactly "Bearer" plus one token, including another scheme, all
// share one format message.
INSTANTIATE_TEST_SUITE_P(
    Table, Authentication,
    ::testing::Values(
        AuthCase{"NoToken", {}, "Authentication required"},
        AuthCase{"UnknownAccessToken", {{"Authorization", "Bearer ol_at_" + std::string(64, '0')}}, "Invalid access token"},
        AuthCase{"NotAToken", {{"Authorization", "Bearer eyJhbGciOi.broken"}}, "Unable to decode token"},
        AuthCase{"ThreeParts", {{"Authorization", "Bearer a b"}},
                 R"(Bad Authorization header format. Format is "Authorization: Bearer <token>")"},
        AuthCase{"OnePart", {{"Authorization", "Bearer"}},
                 R"(Bad Authorization header format. Format is "Authorization: Bearer <token>")"},
        AuthCase{"BasicScheme", {{"Authorization", "Basic YWRhOnB3"}},
                 R"(Bad Authorization header format. Format is "Authorization: Bearer <token>")"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadInput, OAuthTokensOnlyCountInTheHeader) {
  // The token is sent in the JSON body instead of the Authorization header, and the request stays
  // unauthenticated.
  const Reply reply = client().request("POST", "/api/auth.info", Json{{"token", ada()}}.dump(),
                                       {{"Content-Type", "application/json"}});
  expect_envelope(reply, 401, "authentication_required");
}

TEST_F(BadInput, AdminEndpointRefusesOtherPeers) {
  // The server only sees loopback peers in these tests; the guard itself is exercised through
  // the App with a request that does not come from loopback.
  HttpRequest request;
  request.method = "POST";
  request.path = "/__admin/faults/reset";
  request.target = request.path;
  request.headers.emplace_back("authorization", "Bearer " + server().admin_token());
  // The admin token is valid, so peer_is_loopback is the only reason for the refusal. The request
  // is handed directly to App::handle inside stop_and_inspect, with no socket involved.
  request.peer_is_loopback = false;
  server().stop_and_inspect([&](App& app) { EXPECT_EQ(app.handle(request).status, 403); });
}

}  // namespace
}  // namespace devserver::testing
