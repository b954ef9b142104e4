// Flags and environment: which wins, what is refused, what is printed.
#include "options.hpp"

#include <gtest/gtest.h>

#include <map>

namespace backend {
namespace {

Environment environment(std::map<std::string, std::string> variables) {
  return [variables](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

Options parsed(const std::vector<std::string>& args, std::map<std::string, std::string> variables = {}) {
  auto result = parse_options(args, environment(std::move(variables)));
  if (const auto* problem = std::get_if<std::string>(&result)) ADD_FAILURE() << *problem;
  return std::get_if<Options>(&result) ? std::get<Options>(result) : Options{};
}

std::string problem(const std::vector<std::string>& args, std::map<std::string, std::string> variables = {}) {
  auto result = parse_options(args, environment(std::move(variables)));
  return std::get_if<std::string>(&result) ? std::get<std::string>(result) : "(accepted)";
}

TEST(Options, DefaultsAndFlags) {
  const Options defaults = parsed({"--outline-url", "https://wiki.example.com/"});
  EXPECT_EQ(defaults.outline_url, "https://wiki.example.com");
  EXPECT_EQ(defaults.host, "127.0.0.1");
  EXPECT_EQ(defaults.port, 3001);
  EXPECT_TRUE(defaults.webhook_secrets.empty());
  EXPECT_FALSE(defaults.redis_url);
  EXPECT_EQ(defaults.heartbeat.count(), 25'000);
  EXPECT_EQ(defaults.live_threads, default_live_threads());
  EXPECT_GE(default_live_threads(), 1u);

  const Options given = parsed({"--outline-url=http://127.0.0.1:3000", "--host", "0.0.0.0", "--port", "0",
                                "--webhook-secret", "one", "--webhook-secret=two", "--redis-url",
                                "redis://:pw@127.0.0.1:6380/2", "--heartbeat-ms", "500", "--live-threads", "3", "--verbose"});
  EXPECT_EQ(given.host, "0.0.0.0");
  EXPECT_EQ(given.port, 0);
  EXPECT_EQ(given.webhook_secrets, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(given.redis_url, "redis://:pw@127.0.0.1:6380/2");
  EXPECT_EQ(given.heartbeat.count(), 500);
  EXPECT_EQ(given.live_threads, 3u);
  EXPECT_TRUE(given.verbose);
}

TEST(Options, EnvironmentFillsInAndFlagsWin) {
  const std::map<std::string, std::string> variables = {{"OUTLINE_URL", "http://outline.local"},
                                                        {"TARN_BACKEND_PORT", "4001"},
                                                        {"TARN_BACKEND_HOST", "::1"},
                                                        {"TARN_WEBHOOK_SECRET", " first  second "},
                                                        {"TARN_REDIS_URL", "redis://redis.local"}};
  const Options from_environment = parsed({}, variables);
  EXPECT_EQ(from_environment.outline_url, "http://outline.local");
  EXPECT_EQ(from_environment.port, 4001);
  EXPECT_EQ(from_environment.host, "::1");
  EXPECT_EQ(from_environment.webhook_secrets, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(from_environment.redis_url, "redis://redis.local");

  const Options overridden = parsed({"--port", "5001", "--webhook-secret", "third"}, variables);
  EXPECT_EQ(overridden.port, 5001);
  EXPECT_EQ(overridden.webhook_secrets, (std::vector<std::string>{"third"}));
}

TEST(Options, RefusesWhatCannotWork) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "the Outline URL is missing: give --outline-url or OUTLINE_URL"},
      {{"--outline-url", "ftp://x"}, "--outline-url must be an http(s) URL"},
      {{"--outline-url", "http://x", "--port", "65536"}, "--port must be a whole number from 0 to 65535"},
      {{"--outline-url", "http://x", "--port", "12ab"}, "--port must be a whole number from 0 to 65535"},
      {{"--outline-url", "http://x", "--heartbeat-ms", "10"}, "--heartbeat-ms must be a whole number from 100 to 3600000"},
      {{"--outline-url", "http://x", "--redis-url", "http://redis"}, "--redis-url must be a redis:// URL"},
      {{"--outline-url", "http://x", "--live-threads", "0"}, "--live-threads must be a whole number from 1 to 256"},
      {{"--outline-url", "http://x", "--webhook-secret", "two words"}, "--webhook-secret must be one word"},
      {{"--outline-url", "http://x", "--bogus"}, "unknown flag --bogus (see --help)"},
      {{"--outline-url"}, "--outline-url needs a value"},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(problem(args), expected);
  EXPECT_EQ(problem({}, {{"TARN_BACKEND_PORT", "x"}, {"OUTLINE_URL", "http://x"}}),
            "TARN_BACKEND_PORT must be a whole number from 0 to 65535");
  EXPECT_EQ(problem({"--help"}), "(accepted)");
}

TEST(Options, LocalAddresses) {
  EXPECT_EQ(local_url("127.0.0.1", 3001), "http://127.0.0.1:3001");
  EXPECT_EQ(local_url("0.0.0.0", 3001), "http://127.0.0.1:3001");
  EXPECT_EQ(local_url("::", 3001), "http://127.0.0.1:3001");
  EXPECT_EQ(local_url("::1", 80), "http://[::1]:80");
}

TEST(Options, TheStartLinesKeepSecretsOut) {
  const Options options = parsed({"--outline-url", "http://outline", "--webhook-secret", "hush",
                                  "--redis-url", "redis://user:pass@redis:6379/1"});
  const std::string printed = describe(options, 3001);
  EXPECT_EQ(printed,
            "url: http://127.0.0.1:3001\n"
            "outline_url: http://outline\n"
            "webhook_secrets: 1\n"
            "redis: redis://***@redis:6379/1\n"
            "heartbeat_ms: 25000\n"
            "live_threads: " + std::to_string(default_live_threads()) + "\n");
  EXPECT_EQ(printed.find("hush"), std::string::npos);
  EXPECT_NE(describe(parsed({"--outline-url", "http://o"}), 1).find("webhook deliveries are refused"), std::string::npos);
}

}  // namespace
}  // namespace backend
