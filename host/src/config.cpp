/*
 * Builds the host's four configuration values. resolve_config takes each one from an environment
 * lookup, then from the settings file, then from the build-time defaults, and puts together a
 * diagnostic line naming any required values that came out empty.
 */
#include "config.h"

#include <cstdlib>
#include <vector>

#include "build_defaults.h"
#include "utf8.h"

namespace tarn {

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    // The value is copied into a std::string at once, because later changes to the environment may
    // invalidate the pointer getenv returns.
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Config built_in_defaults() {
  return Config{build_defaults::outline_url, build_defaults::outline_client_id,
                build_defaults::outline_doc_id, build_defaults::tarn_rich_api_url};
}

bool counts_as_set(const std::string& value) {
  if (!is_valid_utf8(value)) return false;
  return !is_all_unicode_white_space(value);
}

std::string without_trailing_slashes(std::string value) {
  while (!value.empty() && value.back() == '/') value.pop_back();
  return value;
}

ResolvedConfig resolve_config(const EnvLookup& env, const Config& defaults,
                              const SettingValues& file) {
  auto pick = [&](const char* name, const std::string& fallback) {
    // If a source's value does not count as set, for example OUTLINE_URL set only to blanks, it is
    // skipped and the next source is tried. The fallback is returned without that test.
    if (std::optional<std::string> value = env(name); value && counts_as_set(*value)) return *value;
    if (auto it = file.find(name); it != file.end() && counts_as_set(it->second)) return it->second;
    return fallback;
  };
  ResolvedConfig resolved;
  Config& config = resolved.config;
  config.outline_url = without_trailing_slashes(pick("OUTLINE_URL", defaults.outline_url));
  config.client_id = pick("OUTLINE_CLIENT_ID", defaults.client_id);
  config.doc_id = pick("OUTLINE_DOC_ID", defaults.doc_id);
  config.rich_api_url = without_trailing_slashes(pick("TARN_RICH_API_URL", defaults.rich_api_url));

  // Only the three server values are required here; an empty rich API URL passes and is reported
  // when a backend call is made. With both ids empty, for example, the line starts "[config]
  // missing: OUTLINE_CLIENT_ID, OUTLINE_DOC_ID".
  std::vector<const char*> missing;
  if (config.outline_url.empty()) missing.push_back("OUTLINE_URL");
  if (config.client_id.empty()) missing.push_back("OUTLINE_CLIENT_ID");
  if (config.doc_id.empty()) missing.push_back("OUTLINE_DOC_ID");
  if (!missing.empty()) {
    std::string line = "[config] missing: ";
    for (size_t i = 0; i < missing.size(); ++i) {
      if (i > 0) line += ", ";
      line += missing[i];
    }
    line +=
        " — set them in the environment or in the settings file ($XDG_CONFIG_HOME/tarn/settings, "
        "by default ~/.config/tarn/settings), or in the project's .env file and rebuild the host";
    resolved.missing_line = line;
  }
  return resolved;
}

}  // namespace tarn
