/*
 * Sorts each argument, in order: "--automation" first, then anything parse_app_link accepts, then
 * other dash-led options. Everything left is recorded as an ignored line, passed through
 * printable.
 */
#include "command_line.h"

#include "utf8.h"

namespace tarn {

LaunchRequest read_command_line(const std::vector<std::string>& arguments) {
  LaunchRequest request;
  for (const std::string& argument : arguments) {
    if (argument == "--automation") {
      request.automation = true;
    } else if (auto link = parse_app_link(argument)) {
      request.links.push_back(*link);
    } else if (argument.starts_with("-")) {
      request.ignored.push_back("[start] unknown option ignored: " + printable(argument));
    } else {
      request.ignored.push_back("[link] ignored: " + printable(argument) +
                                " (Tarn opens tarn://note/ID, tarn://collection/ID and their "
                                "https addresses)");
    }
  }
  return request;
}

}  // namespace tarn
