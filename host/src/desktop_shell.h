// The desktop application around the window: one instance per user session that every later start
// hands its links to, the quit shortcut (Ctrl+Q), and the desktop's light or dark preference
// followed as it changes. A port to another platform supplies its own implementation.
#pragma once

#include <functional>
#include <string>

#include "command_line.h"
#include "commands.h"
#include "result.h"
#include "url_opener.h"
#include "web_window.h"

namespace tarn {

struct ShellSetup {
  std::string application_id;
  LaunchRequest launch;  // this process's own command line
  WindowOptions window;
  CommandTable& commands;
  UrlOpener& opener;
  // Runs in the first instance only, before its window is made.
  std::function<void()> on_first_instance;
};

// Runs the application until it quits, and answers the process's exit status; an error text when
// the window shell cannot start or cannot make the window. `argv` is the process's own.
Result<int> run_desktop_shell(int argc, char** argv, ShellSetup& setup);

}  // namespace tarn
