// What a start of `tarn` asks for: `tarn [--automation] [LINK…]`. The links go to the window in the
// order given, so the last one stays open; a start while Tarn runs hands them to its window.
#pragma once

#include <string>
#include <vector>

#include "app_link.h"

namespace tarn {

struct LaunchRequest {
  bool automation = false;            // let WebKitWebDriver drive the window
  std::vector<AppLink> links;         // in the order given
  std::vector<std::string> ignored;   // a standard-error line for each argument not understood
};

// Reads the arguments after the program name. Never fails: what it cannot use is ignored, with a
// line that says so.
LaunchRequest read_command_line(const std::vector<std::string>& arguments);

}  // namespace tarn
