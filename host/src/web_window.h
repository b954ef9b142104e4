// The window shell on GTK 3 and WebKitGTK 4.1: the one window with its web view, the asset scheme,
// the command bridge, the navigation policy, automation, the links handed to the page, and the
// window's size and place kept across starts. Everything WebKit lives in web_window.cpp.
#pragma once

#include <string>

#include "app_link.h"
#include "commands.h"
#include "config.h"
#include "picked_files.h"
#include "url_opener.h"

typedef struct _GtkApplication GtkApplication;

namespace tarn {

struct WindowOptions {
  Config config;
  bool automation = false;       // let WebKitWebDriver drive the window
  std::string state_path;        // where the window's size and place are kept; empty: nowhere
};

// Creates the window of `app` with its web view showing tarn-app://app/index.html. Called once, from
// the application's start-up hook on the main thread. Returns an error text on failure.
std::string create_main_window(GtkApplication* app, const WindowOptions& options,
                               CommandTable& commands, UrlOpener& opener);

// Brings the window to the front (a second start of the application).
void present_main_window();

// Closes the window as its close button does; the application ends with it.
void close_main_window();

// Hands `link` to the page as a "tarn:open-address" event: at once when the page has loaded, else
// once it has.
void open_in_main_window(const AppLink& link);

// The GTK file chooser, over the main window. Called on the main thread.
class WindowFileChooser : public FileChooser {
 public:
  void choose(ChooserKind kind, const std::string& title,
              std::function<void(std::optional<std::string>)> done) override;
};

// Writes one diagnostic line to standard error at once.
void write_diagnostic_line(const std::string& line);

}  // namespace tarn
