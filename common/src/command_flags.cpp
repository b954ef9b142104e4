/*
 * Reads command-line flags in one pass over the arguments. A "--name=value" argument is split at
 * its first "=". A name found among the switches, given without an inline value, sets its switch.
 * Any other name hands its value (the inline one, or else the next argument) to its setter. It
 * stops at the first unknown flag, missing value or setter complaint and returns that as a
 * sentence; nullopt means every argument was read.
 */
#include "command_flags.hpp"

namespace common {

std::optional<std::string> read_flags(const std::vector<std::string>& args, const std::map<std::string, FlagSetter>& setters,
                                      const std::map<std::string, bool*>& switches) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only arguments starting with "--" are split, so "-p=1" stays one whole, unknown name.
    if (const std::size_t eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    // A switch written as "--name=1" skips this branch and is looked up among the setters, where
    // it is reported as unknown unless a setter of that name exists.
    if (const auto flag = switches.find(name); flag != switches.end() && !value) {
      *flag->second = true;
      continue;
    }
    const auto setter = setters.find(name);
    if (setter == setters.end()) return "unknown flag " + name + " (see --help)";
    if (!value) {
      if (i + 1 >= args.size()) return name + " needs a value";
      // The next argument is taken whatever it looks like, so "--port --help" gives "--help" to
      // --port as its value.
      value = args[++i];
    }
    if (auto problem = setter->second(*value)) return name + " " + *problem;
  }
  return std::nullopt;
}

}  // namespace common
