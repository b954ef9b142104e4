// The settings file, $XDG_CONFIG_HOME/tarn/settings: the four configuration values of an installed
// Tarn, between the environment (which wins) and the built-in defaults.
//
// One NAME=VALUE per line, as in the project's .env: blank lines and lines starting with "#" are
// skipped, an "export " before the name is allowed, white space around the name and the value is
// dropped, and one pair of matching quotes around the value is removed. NAME is one of
// OUTLINE_URL, OUTLINE_CLIENT_ID, OUTLINE_DOC_ID and TARN_RICH_API_URL; a later line for the same
// name wins. Any other line is reported and skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config.h"

namespace tarn {

struct SettingsFile {
  SettingValues values;
  std::vector<std::string> problems;  // "[config] " lines for standard error
};

// The settings of a file's text; `source` names the file in the problem lines.
SettingsFile parse_settings(std::string_view text, std::string_view source);

// Reads and parses the file at `path`. A missing file gives no values and no problem; one that
// cannot be read gives no values and one problem line.
SettingsFile read_settings_file(const std::string& path);

// Where the settings file is: $XDG_CONFIG_HOME/tarn/settings, or empty without a home directory.
std::string settings_file_path(const EnvLookup& env);

}  // namespace tarn
