// The settings file: its lines, how it is read from disk, where it is, and its place between the
// environment and the built-in defaults.
#include "settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "xdg_dirs.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// Builds an EnvLookup over a fixed map, so path and config resolution can be tested without the
// real environment. Any name missing from the map reads as unset.
EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(SettingsFile, ReadsTheFourNamesInTheFormOfDotEnv) {
  // Covers the dotenv forms that are accepted: comment and blank lines, a leading export, spaces
  // around the equals sign, double or single quotes, a trailing carriage return, and an equals
  // sign inside the value, which stays part of it. The repeated OUTLINE_URL shows that the last
  // line wins.
  SettingsFile file = parse_settings(
      "# Tarn at work\n"
      "\n"
      "OUTLINE_URL=https://outline.example.org/\n"
      "  export OUTLINE_CLIENT_ID = \"abc def\"  \r\n"
      "OUTLINE_DOC_ID='todo-Xy12Ab34Cd'\n"
      "\t# indented comment\n"
      "TARN_RICH_API_URL=https://rich.example.org/a=b\n"
      "OUTLINE_URL=https://second.example.org",
      "settings");
  // The message reads problems.front() only when the expectation fails, and it fails only when
  // problems is non-empty.
  EXPECT_TRUE(file.problems.empty()) << file.problems.front();
  EXPECT_EQ(file.values, (SettingValues{{"OUTLINE_URL", "https://second.example.org"},
                                        {"OUTLINE_CLIENT_ID", "abc def"},
                                        {"OUTLINE_DOC_ID", "todo-Xy12Ab34Cd"},
                                        {"TARN_RICH_API_URL", "https://rich.example.org/a=b"}}));
}

TEST(SettingsFile, ReportsEachMalformedLineAndSkipsIt) {
  SettingsFile file = parse_settings(
      "OUTLINE_URL https://outline.example.org\n"  // 1: no "="
      "=value\n"                                    // 2: no name
      "OUTLINE_CLIENTID=abc\n"                      // 3: a misspelt name
      "outline_url=https://lower.example.org\n"     // 4: names are upper case
      "OUTLINE_DOC_ID=\xff\xfe\n"                   // 5: not UTF-8
      "OUTLINE_DOC_ID=a\x1b[2Jb\n"                  // 6: a control character
      "OUTLINE_CLIENT_ID=good\n"                    // 7: fine
      "export\n",                                   // 8: nothing after export
      "/home/ada/.config/tarn/settings");
  EXPECT_EQ(file.values, (SettingValues{{"OUTLINE_CLIENT_ID", "good"}}));
  const std::string at = "[config] /home/ada/.config/tarn/settings:";
  EXPECT_EQ(file.problems,
            (std::vector<std::string>{
                at + "1: expected NAME=VALUE; line skipped",
                at + "2: expected NAME=VALUE; line skipped",
                at + "3: unknown setting OUTLINE_CLIENTID; line skipped",
                at + "4: unknown setting outline_url; line skipped",
                at + "5: not valid UTF-8; line skipped",
                at + "6: contains a control character; line skipped",
                at + "8: expected NAME=VALUE; line skipped",
            }));
}

TEST(SettingsFile, NeverFailsOnGarbage) {
  std::string garbage;
  // 7919 is odd, so it is coprime with 256 and every 256 steps run through all byte values.
  // Newlines, NULs, control bytes and invalid UTF-8 therefore appear throughout.
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  SettingsFile file = parse_settings(garbage, "settings");
  EXPECT_TRUE(file.values.empty());
  // Whatever bytes the input held, each problem stays one line under the [config] prefix.
  for (const std::string& line : file.problems) {
    EXPECT_TRUE(line.starts_with("[config] settings:")) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
  // Empty input and lines holding only line endings, CRLF included, count as blank and report
  // nothing.
  EXPECT_TRUE(parse_settings("", "settings").problems.empty());
  EXPECT_TRUE(parse_settings("\n\n\r\n", "settings").problems.empty());
}

class SettingsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place and creates the directory. Each test gets its own
    // directory, removed with its contents in TearDown.
    char pattern[] = "/tmp/tarn-settings-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    // Binary mode writes the bytes unchanged. The temporary stream is flushed and closed at the
    // end of the statement, before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir;
};

TEST_F(SettingsOnDisk, AMissingFileChangesNothingAndSaysNothing) {
  SettingsFile file = read_settings_file((dir / "absent").string());
  EXPECT_TRUE(file.values.empty());
  EXPECT_TRUE(file.problems.empty());
  // An empty path, which settings_file_path gives when no location can be found, is treated like a
  // missing file.
  EXPECT_TRUE(read_settings_file("").problems.empty());
}

TEST_F(SettingsOnDisk, ReadsAFileAndNamesItInItsProblems) {
  std::string path = write("settings", "OUTLINE_URL=https://o.example\nnonsense\n");
  SettingsFile file = read_settings_file(path);
  EXPECT_EQ(file.values, (SettingValues{{"OUTLINE_URL", "https://o.example"}}));
  EXPECT_EQ(file.problems, (std::vector<std::string>{"[config] " + path + ":2: expected NAME=VALUE; line skipped"}));
}

TEST_F(SettingsOnDisk, AFileThatCannotBeReadGivesOneLineAndNoValues) {
  // Opening a directory fails, and the single problem carries the system's error text.
  EXPECT_EQ(read_settings_file(dir.string()).problems,
            (std::vector<std::string>{"[config] cannot read " + dir.string() + ": Is a directory"}));

  // One MiB of padding after the first line puts the file just over the limit, so even the valid
  // line at its start is not read.
  std::string big = write("big", "OUTLINE_URL=https://o.example\n" + std::string(1024 * 1024, '#'));
  SettingsFile file = read_settings_file(big);
  EXPECT_TRUE(file.values.empty());
  EXPECT_EQ(file.problems, (std::vector<std::string>{"[config] " + big + " is larger than 1 MiB; not read"}));

  if (geteuid() != 0) {  // root reads whatever the mode says
    std::string locked = write("locked", "OUTLINE_URL=https://o.example\n");
    // Mode 0 removes every permission, so opening fails for any user but root.
    chmod(locked.c_str(), 0);
    EXPECT_EQ(read_settings_file(locked).problems,
              (std::vector<std::string>{"[config] cannot read " + locked + ": Permission denied"}));
  }
}

TEST(XdgDirectories, FollowTheBaseDirectoryRules) {
  EXPECT_EQ(settings_file_path(env_of({{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/ada"}})),
            "/x/config/tarn/settings");
  EXPECT_EQ(settings_file_path(env_of({{"HOME", "/home/ada/"}})), "/home/ada/.config/tarn/settings");
  // A relative or empty value is not valid and is ignored.
  EXPECT_EQ(xdg_config_home(env_of({{"XDG_CONFIG_HOME", "config"}, {"HOME", "/home/ada"}})),
            "/home/ada/.config");
  EXPECT_EQ(xdg_config_home(env_of({{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/ada"}})), "/home/ada/.config");
  // With neither variable set there is no path, which is given as an empty string.
  EXPECT_EQ(settings_file_path(env_of({})), "");
  EXPECT_EQ(xdg_state_home(env_of({{"XDG_STATE_HOME", "/x/state"}})), "/x/state");
  EXPECT_EQ(xdg_state_home(env_of({{"HOME", "/home/ada"}})), "/home/ada/.local/state");
  // A relative HOME is rejected as well, so the state directory stays unknown.
  EXPECT_EQ(xdg_state_home(env_of({{"HOME", "relative"}})), "");
}

// Each field has a distinct default, so a test can tell which source supplied a value.
const Config defaults{"https://default.example/", "defaultclient", "default-doc", "https://rich.default"};

TEST(ConfigFromSettings, SitsBetweenTheEnvironmentAndTheDefaults) {
  SettingValues file{{"OUTLINE_URL", "https://file.example//"},
                     {"OUTLINE_CLIENT_ID", "fileclient"},
                     {"OUTLINE_DOC_ID", "   "}};
  // The environment's blank OUTLINE_URL yields to the file's value, whose trailing slashes are
  // trimmed. The file's blank OUTLINE_DOC_ID yields to the default, and TARN_RICH_API_URL, set
  // nowhere, also takes the default.
  ResolvedConfig resolved =
      resolve_config(env_of({{"OUTLINE_CLIENT_ID", "envclient"}, {"OUTLINE_URL", " "}}), defaults, file);
  // The environment wins where it is set; a value of white space is not set, in either place.
  EXPECT_EQ(resolved.config.outline_url, "https://file.example");
  EXPECT_EQ(resolved.config.client_id, "envclient");
  EXPECT_EQ(resolved.config.doc_id, "default-doc");
  EXPECT_EQ(resolved.config.rich_api_url, "https://rich.default");
  // Every field ends up non-empty, so no missing line is reported.
  EXPECT_EQ(resolved.missing_line, std::nullopt);
}

TEST(ConfigFromSettings, AFileValueOfSlashesLeavesTheUrlEmptyAndNamed) {
  // Trimming every slash from "///" leaves nothing, and that empty URL is reported as missing
  // instead of being replaced by the default.
  ResolvedConfig resolved = resolve_config(env_of({}), defaults, SettingValues{{"OUTLINE_URL", "///"}});
  EXPECT_EQ(resolved.config.outline_url, "");
  ASSERT_TRUE(resolved.missing_line);
  EXPECT_TRUE(resolved.missing_line->starts_with("[config] missing: OUTLINE_URL — "));
  EXPECT_NE(resolved.missing_line->find("tarn/settings"), std::string::npos);
}

}  // namespace
}  // namespace tarn
