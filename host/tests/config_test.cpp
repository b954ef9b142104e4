/*
 * Table-driven tests of resolve_config. It takes each setting from an environment lookup or falls
 * back to a default, and produces one "missing" line naming required settings that end up empty.
 * env_of turns a map into an EnvLookup so each case brings its own environment. The cases show
 * four rules: values that are blank or invalid UTF-8 count as unset, trailing slashes are stripped
 * from URLs (defaults included), a URL that strips to nothing counts as missing, and all other
 * values are kept as given.
 */
#include "config.h"

#include <gtest/gtest.h>

#include <map>

namespace tarn {
namespace {

// The default outline URL ends in a slash. resolved_defaults shows it removed, so defaults go
// through the same trimming as environment values.
const Config defaults{"https://outline.example.org/", "abcdefghij0123456789", "todo-abc-Xy12Ab34Cd",
                      "https://rich.example.org/api"};

EnvLookup env_of(std::map<std::string, std::string> values) {
  // The map is captured by value, so the lookup stays valid after env_of returns.
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// Appended once, after the comma-separated list of missing names.
const std::string hint =
    " — set them in the environment or in the settings file ($XDG_CONFIG_HOME/tarn/settings, by "
    "default ~/.config/tarn/settings), or in the project's .env file and rebuild the host";

struct Case {
  const char* name;
  std::map<std::string, std::string> env;
  Config expected;
  // nullopt when no required setting is missing.
  std::optional<std::string> missing_line;
};

class ConfigResolution : public ::testing::TestWithParam<Case> {};

TEST_P(ConfigResolution, ResolvesValuesAndTheMissingLine) {
  const Case& c = GetParam();
  ResolvedConfig resolved = resolve_config(env_of(c.env), defaults);
  EXPECT_EQ(resolved.config.outline_url, c.expected.outline_url);
  EXPECT_EQ(resolved.config.client_id, c.expected.client_id);
  EXPECT_EQ(resolved.config.doc_id, c.expected.doc_id);
  EXPECT_EQ(resolved.config.rich_api_url, c.expected.rich_api_url);
  EXPECT_EQ(resolved.missing_line, c.missing_line);
}

// Equal to defaults except that the trailing slash on the outline URL has been removed.
const Config resolved_defaults{"https://outline.example.org", "abcdefghij0123456789",
                               "todo-abc-Xy12Ab34Cd", "https://rich.example.org/api"};

// The pointer to member lets one helper replace any of the four string fields. config is taken by
// value, so resolved_defaults itself never changes.
Config with(Config config, std::string Config::*field, std::string value) {
  config.*field = std::move(value);
  return config;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigResolution,
    ::testing::Values(
        Case{"AllUnsetUsesDefaultsWithoutLine", {}, resolved_defaults, std::nullopt},
        Case{"ThreeTrailingSlashesRemoved",
             {{"OUTLINE_URL", "https://o.test///"}},
             with(resolved_defaults, &Config::outline_url, "https://o.test"),
             std::nullopt},
        Case{"SpacesOnlyCountsAsUnset", {{"OUTLINE_URL", "   "}}, resolved_defaults, std::nullopt},
        Case{"TabsAndNoBreakSpaceCountAsUnset",
             {{"OUTLINE_DOC_ID", "\t\xC2\xA0\n"}},
             resolved_defaults,
             std::nullopt},
        Case{"InvalidUtf8CountsAsUnset",
             {{"OUTLINE_CLIENT_ID", "\xFF\xFE"}},
             resolved_defaults,
             std::nullopt},
        Case{"SingleSlashGivesEmptyUrlAndLine",
             {{"OUTLINE_URL", "/"}},
             with(resolved_defaults, &Config::outline_url, ""),
             "[config] missing: OUTLINE_URL" + hint},
        Case{"SpacesAroundClientIdAreKept",
             {{"OUTLINE_CLIENT_ID", " id "}},
             with(resolved_defaults, &Config::client_id, " id "),
             std::nullopt},
        Case{"RichApiSlashesGiveEmptyWithoutLine",
             {{"TARN_RICH_API_URL", "//"}},
             with(resolved_defaults, &Config::rich_api_url, ""),
             std::nullopt},
        Case{"DocIdKeepsItsSlash",
             {{"OUTLINE_DOC_ID", "/"}, {"OUTLINE_URL", "///"}},
             with(with(resolved_defaults, &Config::outline_url, ""), &Config::doc_id, "/"),
             "[config] missing: OUTLINE_URL" + hint}),
    [](const auto& info) { return std::string(info.param.name); });

// With all defaults empty, the three required names appear in a fixed order, and TARN_RICH_API_URL
// is left out.
TEST(ConfigResolution, EmptyDefaultsAreNamedInOrderWithTheHint) {
  Config empty{"", "", "", ""};
  ResolvedConfig resolved = resolve_config(env_of({}), empty);
  EXPECT_EQ(resolved.missing_line,
            "[config] missing: OUTLINE_URL, OUTLINE_CLIENT_ID, OUTLINE_DOC_ID" + hint);
}

}  // namespace
}  // namespace tarn
