/*
 * Opens an address outside the app: open first lets through only addresses decide_navigation sends
 * to an external program, then runs the commands browser_commands builds from BROWSER in turn, or
 * the system's default handler when BROWSER is unset or empty.
 */
#include "system_browser.h"

#include <gio/gio.h>

#include <cstdlib>

#include "navigation_policy.h"

namespace tarn {

std::vector<std::vector<std::string>> browser_commands(const std::string& browser_variable,
                                                       const std::string& url) {
  std::vector<std::vector<std::string>> commands;
  size_t start = 0;
  // <= lets a trailing colon yield a final empty entry, which is skipped like any empty one;
  // "firefox:chromium --new-window %s" gives [firefox, url] and [chromium, --new-window, url].
  while (start <= browser_variable.size()) {
    size_t end = browser_variable.find(':', start);
    if (end == std::string::npos) end = browser_variable.size();
    std::string entry = browser_variable.substr(start, end - start);
    start = end + 1;

    gchar** argv = nullptr;
    if (entry.empty() || !g_shell_parse_argv(entry.c_str(), nullptr, &argv, nullptr)) continue;
    std::vector<std::string> command;
    bool placed = false;
    for (gchar** arg = argv; *arg != nullptr; ++arg) {
      std::string text = *arg;
      // Only the first %s of each argument is replaced; when no argument has one, the address is
      // appended as the last argument.
      if (size_t at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, url);
        placed = true;
      }
      command.push_back(text);
    }
    g_strfreev(argv);
    if (!placed) command.push_back(url);
    commands.push_back(std::move(command));
  }
  return commands;
}

Result<Unit> SystemBrowser::open(const std::string& url) {
  // Web and mail addresses only, whoever asks: a file, script or custom-scheme address could
  // start another program or read local files.
  if (decide_navigation(url) != Navigation::open_externally) return error("Indirizzo non consentito.");
  const char* browser = std::getenv("BROWSER");
  if (browser != nullptr && *browser != '\0') {
    std::string last_failure = "BROWSER non contiene alcun comando";
    // The first command that starts wins; a set but unusable BROWSER returns the last failure and
    // does not fall back to the default handler.
    for (const auto& command : browser_commands(browser, url)) {
      std::vector<gchar*> argv;
      for (const auto& arg : command) argv.push_back(const_cast<gchar*>(arg.c_str()));
      argv.push_back(nullptr);
      GError* failure = nullptr;
      // Without DO_NOT_REAP_CHILD, GLib double-forks, so no zombie is left behind.
      if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                        nullptr, &failure)) {
        return Unit{};
      }
      last_failure = failure->message;
      g_error_free(failure);
    }
    return error(last_failure);
  }
  GError* failure = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &failure)) {
    std::string text = failure->message;
    g_error_free(failure);
    return error(text);
  }
  return Unit{};
}

}  // namespace tarn
