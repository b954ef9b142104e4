#include "desktop_shell.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <vector>

#include "color_scheme.h"

namespace tarn {
namespace {

struct Run {
  ShellSetup* setup;
  std::string failure;
};

// GTK's own preference (the theme's, or GTK_THEME's) stands when the desktop states none.
void follow_color_scheme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  gboolean theme_default = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &theme_default, nullptr);
  // Made once, in the first instance's start-up; it lives as long as the process.
  static ColorSchemeWatch watch([settings, theme_default](ColorScheme scheme) {
    gboolean dark = scheme == ColorScheme::prefer_dark    ? TRUE
                    : scheme == ColorScheme::prefer_light ? FALSE
                                                          : theme_default;
    // The web view follows this setting too: the page's prefers-color-scheme changes with it.
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  });
}

void add_quit_action(GtkApplication* app) {
  GSimpleAction* quit = g_simple_action_new("quit", nullptr);
  g_signal_connect(quit, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer) {
                     close_main_window();
                   }),
                   nullptr);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(quit));
  g_object_unref(quit);
  const char* accelerators[] = {"<Primary>q", nullptr};
  gtk_application_set_accels_for_action(app, "app.quit", accelerators);
}

void on_startup(GApplication* app, gpointer data) {
  auto* run = static_cast<Run*>(data);
  ShellSetup& setup = *run->setup;
  if (setup.on_first_instance) setup.on_first_instance();
  add_quit_action(GTK_APPLICATION(app));
  follow_color_scheme();
  run->failure = create_main_window(GTK_APPLICATION(app), setup.window, setup.commands, setup.opener);
  if (!run->failure.empty()) g_application_quit(app);
}

// Every start lands here in the first instance: its own, and each later one with the arguments it
// was given. Lines about arguments that were not understood go to the standard error of the start
// that gave them.
int on_command_line(GApplication*, GApplicationCommandLine* invocation, gpointer) {
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(invocation, &argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  g_strfreev(argv);
  LaunchRequest request = read_command_line(arguments);
  for (const std::string& line : request.ignored) {
    g_application_command_line_printerr(invocation, "%s\n", line.c_str());
  }
  present_main_window();
  for (const AppLink& link : request.links) open_in_main_window(link);
  return EXIT_SUCCESS;
}

void on_activate(GApplication*, gpointer) { present_main_window(); }

GtkApplication* new_application(const std::string& id, GApplicationFlags flags, Run& run) {
  GtkApplication* app = gtk_application_new(id.c_str(), flags);
  g_signal_connect(app, "startup", G_CALLBACK(on_startup), &run);
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), &run);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
  return app;
}

// Under automation the driver needs a window of this very process: when another Tarn already
// runs in the session, this one runs on its own instead of handing its start over.
GtkApplication* automated_application(const std::string& id, Run& run) {
  GtkApplication* app = new_application(id, G_APPLICATION_HANDLES_COMMAND_LINE, run);
  GError* failure = nullptr;
  bool registered = g_application_register(G_APPLICATION(app), nullptr, &failure);
  if (failure) g_error_free(failure);
  if (registered && !g_application_get_is_remote(G_APPLICATION(app))) return app;
  g_object_unref(app);
  write_diagnostic_line("[start] another Tarn runs in this session; this one runs on its own");
  return new_application(id, GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_NON_UNIQUE), run);
}

}  // namespace

Result<int> run_desktop_shell(int argc, char** argv, ShellSetup& setup) {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return error(std::string("cannot open display: ") + (display ? display : ""));
  }
  Run run{&setup, {}};
  GtkApplication* app = setup.launch.automation
                            ? automated_application(setup.application_id, run)
                            : new_application(setup.application_id, G_APPLICATION_HANDLES_COMMAND_LINE, run);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  if (!run.failure.empty()) return error(run.failure);
  return status;
}

}  // namespace tarn
