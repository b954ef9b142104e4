// Command-line flags as the devserver and the backend take them: "--name value", "--name=value"
// and bare switches.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace common {

// Takes a flag's value; the problem with it, as the end of a sentence after the flag's name.
using FlagSetter = std::function<std::optional<std::string>(const std::string& value)>;

// Hands each flag's value to its setter and sets the switches that are given; the first problem
// as a sentence ("unknown flag --x (see --help)", "--port needs a value", "--port must be …").
std::optional<std::string> read_flags(const std::vector<std::string>& args, const std::map<std::string, FlagSetter>& setters,
                                      const std::map<std::string, bool*>& switches);

}  // namespace common
