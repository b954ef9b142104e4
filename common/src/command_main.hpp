// What the main() of the devserver and of the backend share around serving: how a bad flag,
// --help and a failure to start end the process.
#pragma once

#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <variant>

namespace common {

// `parsed` is the command's options or the problem with its flags. A problem goes to `err` after
// the command's `name` and ends with 2; options asking for help print `help()` and end with 0;
// otherwise `serve` runs, and an exception out of it goes to `err` after `name` and ends with 1.
template <class Options>
int command_main(const std::string& name, const std::variant<Options, std::string>& parsed,
                 const std::function<std::string()>& help, const std::function<void(const Options&)>& serve,
                 std::ostream& out = std::cout, std::ostream& err = std::cerr) {
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    err << name << ": " << *problem << "\n";
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    out << help();
    return 0;
  }
  try {
    serve(options);
  } catch (const std::exception& error) {
    err << name << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace common
