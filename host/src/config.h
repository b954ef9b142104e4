// The host's configuration: four values read once at start from the environment, then the
// settings file, then the built-in defaults.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tarn {

struct Config {
  std::string outline_url;
  std::string client_id;
  std::string doc_id;
  std::string rich_api_url;
};

// Looks a variable up in the environment; nullopt when it does not exist.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

EnvLookup process_environment();

struct ResolvedConfig {
  Config config;
  // The "[config] missing: " line to write at start, when an Outline value is empty.
  std::optional<std::string> missing_line;
};

// Values read from the settings file, by variable name.
using SettingValues = std::map<std::string, std::string>;

// Resolves the four variables: each from the environment when it is set there, else from the
// settings file when it is set there, else the default (a Config holding the built-in values).
ResolvedConfig resolve_config(const EnvLookup& env, const Config& defaults,
                              const SettingValues& file = {});

// The built-in values fixed when the host was built.
Config built_in_defaults();

// A value counts as set when it is valid UTF-8 with at least one character that is not white space.
bool counts_as_set(const std::string& value);

std::string without_trailing_slashes(std::string value);

}  // namespace tarn
