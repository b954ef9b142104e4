#include "xdg_dirs.h"

namespace tarn {
namespace {

// A relative value is invalid by the rules and ignored, as is an empty one.
std::string base_directory(const EnvLookup& env, const char* variable, const char* below_home) {
  if (auto value = env(variable); value && value->starts_with('/')) return *value;
  if (auto home = env("HOME"); home && home->starts_with('/')) {
    std::string path = *home;
    if (!path.ends_with('/')) path += '/';
    return path + below_home;
  }
  return {};
}

}  // namespace

std::string xdg_config_home(const EnvLookup& env) {
  return base_directory(env, "XDG_CONFIG_HOME", ".config");
}

std::string xdg_state_home(const EnvLookup& env) {
  return base_directory(env, "XDG_STATE_HOME", ".local/state");
}

}  // namespace tarn
