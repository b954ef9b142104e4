/*
 * Tests parse_options, which returns either Options or a text explaining why the arguments were
 * refused. It checks the defaults with no arguments, every flag given once, a table of refused
 * argument lists, and a help text that names each flag.
 */
#include "options.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

// A refusal is recorded as a test failure along with its reason. std::get then throws
// bad_variant_access, and gtest reports that as an error instead of the test going on with bad
// values.
Options parsed(const std::vector<std::string>& args) {
  auto result = parse_options(args);
  if (auto* problem = std::get_if<std::string>(&result)) ADD_FAILURE() << *problem;
  return std::get<Options>(result);
}

TEST(Options, Defaults) {
  // An empty argument list yields every default.
  const Options o = parsed({});
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.port, 3000);
  EXPECT_EQ(o.client_id, "tarndesktopdevclient");
  EXPECT_EQ(o.client_id.size(), 20u);
  EXPECT_EQ(o.redirect_uris, (std::vector<std::string>{"http://127.0.0.1:53682/oauth"}));
  EXPECT_EQ(o.token_lifetime_s, 3600);
  EXPECT_EQ(o.upload_mode, "local");
  EXPECT_FALSE(o.memory);
  // The default data directory only has to contain this name, not equal a fixed path.
  EXPECT_NE(o.data_dir.find("tarn-devserver"), std::string::npos);
}

TEST(Options, EveryFlag) {
  // Flags come both as separate words and in --name=value form (--port=0). --redirect-uri is given
  // twice, and both values are kept in order.
  const Options o = parsed({"--host", "0.0.0.0", "--port=0", "--memory", "--data-dir", "/tmp/x", "--seed", "demo",
                            "--auto-approve", "ada@example.com", "--client-id", "abc", "--redirect-uri",
                            "http://127.0.0.1:1/a", "--redirect-uri", "http://127.0.0.1:2/b", "--token-lifetime",
                            "60", "--refresh-lifetime", "120", "--webhook", "http://127.0.0.1:9/h",
                            "--webhook-secret", "s3cret", "--verbatim", "--upload-mode", "put",
                            "--upload-max-size", "42", "--admin-token", "adminadmin", "--public-url",
                            "http://example.test/", "--verbose"});
  EXPECT_EQ(o.host, "0.0.0.0");
  // Port 0 is accepted, unlike the out-of-range port in the table below.
  EXPECT_EQ(o.port, 0);
  EXPECT_TRUE(o.memory);
  EXPECT_EQ(o.data_dir, "/tmp/x");
  EXPECT_EQ(o.seed, "demo");
  EXPECT_EQ(o.auto_approve, "ada@example.com");
  EXPECT_EQ(o.client_id, "abc");
  EXPECT_EQ(o.redirect_uris, (std::vector<std::string>{"http://127.0.0.1:1/a", "http://127.0.0.1:2/b"}));
  EXPECT_EQ(o.token_lifetime_s, 60);
  EXPECT_EQ(o.refresh_lifetime_s, 120);
  // --webhook fills a list, like --redirect-uri.
  EXPECT_EQ(o.webhooks, (std::vector<std::string>{"http://127.0.0.1:9/h"}));
  EXPECT_EQ(o.webhook_secret, "s3cret");
  EXPECT_TRUE(o.verbatim);
  EXPECT_EQ(o.upload_mode, "put");
  EXPECT_EQ(o.upload_max_size, 42);
  EXPECT_EQ(o.admin_token, "adminadmin");
  // The trailing slash given to --public-url is removed on parsing.
  EXPECT_EQ(o.public_url, "http://example.test");
  EXPECT_TRUE(o.verbose);
}

class BadFlags : public ::testing::TestWithParam<std::vector<std::string>> {};

// A refusal must carry a non-empty reason, not merely fail to be Options.
TEST_P(BadFlags, AreRefusedWithAReason) {
  const auto result = parse_options(GetParam());
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_FALSE(std::get<std::string>(result).empty());
}

// Each row breaks a different rule: an unknown flag, a flag with no value, a port above 65535, a
// port with trailing non-digits, a zero lifetime, an unknown upload mode, an https webhook, a
// redirect URI with a fragment, a too-short admin token, and an empty client id.
INSTANTIATE_TEST_SUITE_P(Table, BadFlags,
                         ::testing::Values(std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--port"},
                                           std::vector<std::string>{"--port", "70000"},
                                           std::vector<std::string>{"--port", "12x"},
                                           std::vector<std::string>{"--token-lifetime", "0"},
                                           std::vector<std::string>{"--upload-mode", "s3"},
                                           std::vector<std::string>{"--webhook", "https://x.test/h"},
                                           std::vector<std::string>{"--redirect-uri", "http://x/#frag"},
                                           std::vector<std::string>{"--admin-token", "short"},
                                           std::vector<std::string>{"--client-id", ""}));

TEST(Options, HelpNamesEveryFlag) {
  // Flags are found by substring, so --webhook would also match inside --webhook-secret.
  const std::string help = help_text();
  for (const char* flag : {"--host", "--port", "--public-url", "--memory", "--data-dir", "--seed", "--auto-approve",
                           "--client-id", "--redirect-uri", "--token-lifetime", "--refresh-lifetime", "--webhook",
                           "--webhook-secret", "--verbatim", "--upload-mode", "--upload-max-size", "--admin-token",
                           "--verbose", "--help"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace devserver
