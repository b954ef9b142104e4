// The host's configuration: four values read once from the environment, with built-in defaults.
#pragma once

#include <functional>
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

// Resolves the four variables against the given defaults (a Config holding the built-in values).
ResolvedConfig resolve_config(const EnvLookup& env, const Config& defaults);

// The built-in values fixed when the host was built.
Config built_in_defaults();

// A value counts as set when it is valid UTF-8 with at least one character that is not white space.
bool counts_as_set(const std::string& value);

std::string without_trailing_slashes(std::string value);

}  // namespace tarn
