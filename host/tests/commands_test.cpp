/*
 * Tests CommandTable and decode_bridge_call. CommandTable takes a command name and JSON arguments
 * and answers through a callback. decode_bridge_call turns bridge message text into that name and
 * those arguments. The fixture starts a TestServer that answers every request with 200 and
 * {"data":1}, points a HostFixture at it, and gives the table a two-thread pool plus a sink that
 * collects log lines. Network commands answer later on pool threads, so call() waits on a promise,
 * while tarn_log answers before handle returns. The server's request count shows which failures
 * sent no traffic.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include <future>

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

class CommandTableTest : public ::testing::Test {
 protected:
  // Members are built in declaration order. server_ comes first so its url() can fill the Config
  // (outline URL, client id, doc id, rich API URL), and table_ comes last because it needs host,
  // runtime_ and the line sink.
  CommandTableTest()
      : server_([](const Request&) { return Answer::json(200, R"({"data":1})"); }),
        fixture_(Config{server_.url(), "client", "doc", server_.url()}),
        runtime_(2),
        table_(fixture_.host, runtime_, [this](const std::string& line) { lines_.push_back(line); }) {}

  // The destructor body runs before any member is destroyed. Joining here lets queued pool work
  // finish while table_, lines_ and server_ still exist.
  ~CommandTableTest() override { runtime_.join(); }

  // Calls a command and waits for its answer.
  CommandAnswer call(const std::string& name, const json& args) {
    // The promise is shared with the callback, so it stays alive even if the answer arrives on a
    // pool thread after call() has given up waiting.
    auto answer = std::make_shared<std::promise<CommandAnswer>>();
    auto future = answer->get_future();
    bool handled = table_.handle(name, args, [answer](CommandAnswer a) { answer->set_value(std::move(a)); });
    EXPECT_TRUE(handled) << name;
    // A wait that is not ready within 20 seconds is reported as a failure before get() is called.
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return future.get();
  }

  TestServer server_;
  HostFixture fixture_;
  boost::asio::thread_pool runtime_;
  std::vector<std::string> lines_;
  CommandTable table_;
};

TEST_F(CommandTableTest, TarnLogWritesOneLineAndAnswersNullBeforeReturning) {
  std::optional<CommandAnswer> answer;
  // The answer is checked right after handle returns, with no wait, which shows tarn_log answers
  // synchronously.
  ASSERT_TRUE(table_.handle("tarn_log", json{{"kind", "error"}, {"message", "x"}},
                            [&](CommandAnswer a) { answer = std::move(a); }));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->value, nullptr);
  // Each call writes one line of the form "[webview:<kind>] <message>".
  EXPECT_EQ(lines_, (std::vector<std::string>{"[webview:error] x"}));
}

TEST_F(CommandTableTest, TarnLogKeepsTheMessageWhole) {
  // The newline and the 10000 characters pass through as one line, not truncated and not split.
  call("tarn_log", json{{"kind", "console"}, {"message", "a\nb " + std::string(10000, 'z')}});
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "[webview:console] a\nb " + std::string(10000, 'z'));
}

TEST_F(CommandTableTest, NamesAreMatchedExactly) {
  // Names are matched exactly, so a different case, a trailing space, an added suffix, an empty
  // name or a name the table lacks all return false. The callback must never run; the caller
  // builds its own text with command_not_found.
  for (const char* name : {"TARN_LOG", "Tarn_log", "tarn_log ", "tarn_api2", "", "open_url"}) {
    EXPECT_FALSE(table_.handle(name, json{{"kind", "k"}, {"message", "m"}}, [](CommandAnswer) {
      ADD_FAILURE() << "an unknown command must not be answered by the table";
    }));
  }
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(command_not_found("TARN_LOG"), "command TARN_LOG not found");
}

TEST_F(CommandTableTest, ArgumentErrorsNameTheCommandAndArgumentAndRunNothing) {
  struct Case {
    const char* name;
    json args;
    const char* error;
  } cases[] = {
      {"tarn_log", json{{"kind", "error"}}, "invalid args `message` for command `tarn_log`: missing required key message"},
      {"tarn_log", json{{"kind", 1}, {"message", "m"}}, "invalid args `kind` for command `tarn_log`: expected a string"},
      {"tarn_api", json{{"path", "auth.info"}}, "invalid args `body` for command `tarn_api`: missing required key body"},
      {"tarn_api", json{{"path", 5}, {"body", nullptr}}, "invalid args `path` for command `tarn_api`: expected a string"},
      {"tarn_api", json::array(), "invalid args `path` for command `tarn_api`: missing required key path"},
      {"tarn_backend", json{{"path", "live/ticket"}}, "invalid args `method` for command `tarn_backend`: missing required key method"},
  };
  // Tokens are set so that each failure below comes from the arguments alone and not from being
  // signed out. The first missing or mistyped key is named, and an array counts as having no keys.
  set_tokens(fixture_.state, Tokens{"a1", std::nullopt, std::nullopt});
  for (const auto& c : cases) {
    CommandAnswer answer = call(c.name, c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, c.error);
  }
  EXPECT_TRUE(lines_.empty());
  // No lines were written and no requests were sent, so failed argument checks ran nothing.
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(CommandTableTest, SignedOutCommandsAnswerWithoutTraffic) {
  // With no tokens set, auth status, the API, the backend and logout all answer locally, and
  // logout still succeeds with null.
  EXPECT_EQ(call("tarn_auth_status", json::object()).value, json::parse(R"({"signedIn":false})"));
  CommandAnswer api = call("tarn_api", json{{"path", "auth.info"}, {"body", nullptr}});
  EXPECT_FALSE(api.ok);
  EXPECT_EQ(api.error, "Non autenticato.");
  CommandAnswer backend = call("tarn_backend", json{{"path", "live/ticket"}, {"method", "get"}});
  EXPECT_EQ(backend.error, "Non autenticato.");
  CommandAnswer logout = call("tarn_auth_logout", json::object());
  EXPECT_TRUE(logout.ok);
  EXPECT_EQ(logout.value, nullptr);
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(CommandTableTest, SignedInCommandsForwardAndReport) {
  set_tokens(fixture_.state, Tokens{"a1", std::nullopt, std::nullopt});
  // Null arguments are accepted here because tarn_auth_status requires no keys.
  EXPECT_EQ(call("tarn_auth_status", nullptr).value, json::parse(R"({"signedIn":true})"));
  CommandAnswer api = call("tarn_api", json{{"path", "auth.info"}, {"body", nullptr}});
  ASSERT_TRUE(api.ok) << api.error;
  // tarn_api's value wraps the HTTP status and the parsed body.
  EXPECT_EQ(api.value, json::parse(R"({"status":200,"body":{"data":1}})"));
  CommandAnswer backend = call("tarn_backend", json{{"path", "x/y"}, {"method", "post"}});
  ASSERT_TRUE(backend.ok) << backend.error;
  // tarn_backend with method post and no body sends the JSON text null.
  EXPECT_EQ(server_.requests().back().body, "null");
}

TEST_F(CommandTableTest, LoginWithoutClientIdFails) {
  // Both the client id and the rich API URL are empty.
  HostFixture unconfigured(Config{server_.url(), "", "doc", ""});
  CommandTable table(unconfigured.host, runtime_, [](const std::string&) {});
  std::promise<CommandAnswer> answer;
  // A local promise is enough here because get() below blocks until the answer arrives, before the
  // promise leaves scope.
  table.handle("tarn_auth_login", json::object(), [&](CommandAnswer a) { answer.set_value(std::move(a)); });
  CommandAnswer result = answer.get_future().get();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "OUTLINE_CLIENT_ID non configurato.");
  // The failure comes before anything is opened, so the fixture's opener records no entries.
  EXPECT_TRUE(unconfigured.opener.opened.empty());
}

TEST(BridgeCall, ReadsNameAndArgumentsOfAJsonObject) {
  auto call = decode_bridge_call(R"({"name":"tarn_api","args":{"path":"auth.info","body":null}})");
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->name, "tarn_api");
  EXPECT_EQ(call->args, (json{{"path", "auth.info"}, {"body", nullptr}}));

  // A message without args decodes with an empty object as its arguments.
  auto bare = decode_bridge_call(R"({"name":"tarn_auth_status"})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->args, json::object());
  // Arguments that are no object reach the table, which reports the first missing one.
  EXPECT_EQ(decode_bridge_call(R"({"name":"x","args":[1]})")->args, json::array({1}));
}

TEST(BridgeCall, RefusesMessagesWithoutATextName) {
  // Refused: empty text, JSON that is not an object, an object without name, a name that is not a
  // string, truncated JSON, and a name holding a byte that is not valid UTF-8.
  for (const char* text : {"", "null", "[]", "\"tarn_log\"", "{}", R"({"name":1})", R"({"name":null})",
                           R"({"name":"tarn_log")", "{\"name\":\"\xFF\"}"}) {
    EXPECT_FALSE(decode_bridge_call(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tarn
