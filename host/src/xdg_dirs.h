// The user's base directories of the XDG Base Directory rules, from an environment lookup.
#pragma once

#include <string>

#include "config.h"

namespace tarn {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty without either.
std::string xdg_config_home(const EnvLookup& env);

// $XDG_STATE_HOME when it is an absolute path, else $HOME/.local/state; empty without either.
std::string xdg_state_home(const EnvLookup& env);

}  // namespace tarn
