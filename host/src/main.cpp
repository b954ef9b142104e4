// Process entry of the desktop host: configuration, the application context, the window shell.
#include <gio/gio.h>
#include <pthread.h>

#include <boost/asio/thread_pool.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "asset_routes.h"
#include "command_line.h"
#include "commands.h"
#include "config.h"
#include "desktop_shell.h"
#include "http_client.h"
#include "secret_service_store.h"
#include "settings_file.h"
#include "system_browser.h"
#include "token_cache.h"
#include "web_window.h"
#include "window_state.h"

namespace {

using namespace tarn;

constexpr const char* application_id = TARN_APPLICATION_ID;
constexpr const char* product_name = "Tarn";
constexpr int failure_status = 101;
constexpr size_t context_thread_stack = 8 * 1024 * 1024;
constexpr int runtime_threads = 8;

[[noreturn]] void stop(const std::string& message) {
  write_diagnostic_line(message);
  std::_Exit(failure_status);
}

// The application context: identity and the embedded assets, checked before any window exists.
struct ContextBuild {
  std::string failure;
};

void* build_context(void* data) {
  auto* build = static_cast<ContextBuild*>(data);
  g_set_application_name(product_name);
  std::string index = std::string(asset_resource_prefix) + "/index.html";
  GError* failure = nullptr;
  GBytes* page = g_resources_lookup_data(index.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &failure);
  if (page == nullptr) {
    build->failure = failure ? failure->message : "index.html is not embedded";
    if (failure) g_error_free(failure);
  } else {
    g_bytes_unref(page);
  }
  return nullptr;
}

void build_context_on_own_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_thread_stack);
  ContextBuild build;
  pthread_t thread;
  int status = pthread_create(&thread, &attributes, build_context, &build);
  pthread_attr_destroy(&attributes);
  if (status != 0) stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(status));
  pthread_join(thread, nullptr);
  if (!build.failure.empty()) {
    stop("[startup] the application context failed while it was being built: " + build.failure);
  }
}

}  // namespace

int main(int argc, char** argv) {
  init_http();

  // The arguments are read again, by the instance that handles them (desktop_shell.cpp); here
  // only the mode of this process matters.
  LaunchRequest launch = read_command_line(std::vector<std::string>(argv + 1, argv + argc));
  launch.ignored.clear();

  EnvLookup environment = process_environment();
  SettingsFile settings = read_settings_file(settings_file_path(environment));
  for (const std::string& line : settings.problems) write_diagnostic_line(line);
  ResolvedConfig resolved = resolve_config(environment, built_in_defaults(), settings.values);
  if (resolved.missing_line) write_diagnostic_line(*resolved.missing_line);

  build_context_on_own_thread();

  // These live until the process ends; commands still running at exit are abandoned.
  static SecretServiceStore store;
  static AppState state(resolved.config, store);
  static SystemBrowser browser;
  static WindowFileChooser chooser;
  static Host host{state, browser, HostSettings{}};
  host.chooser = &chooser;
  gchar* image_cache = g_build_filename(g_get_user_cache_dir(), "tarn", "note-images", nullptr);
  host.image_cache_dir = image_cache;
  g_free(image_cache);
  static boost::asio::thread_pool runtime(runtime_threads);
  static CommandTable commands(host, runtime, write_diagnostic_line);

  ShellSetup setup{
      application_id,
      launch,
      WindowOptions{resolved.config, launch.automation, window_state_path(environment)},
      commands,
      browser,
      // The credential store is read while the window and the page are being set up. A later
      // start only hands its links over and never reads it.
      [] { read_tokens_ahead(state, runtime); },
  };
  Result<int> status = run_desktop_shell(argc, argv, setup);
  if (!status) stop("errore nell'avvio di Tarn: " + status.error());
  if (*status != 0) {
    stop("errore nell'avvio di Tarn: the application could not run (status " + std::to_string(*status) + ")");
  }
  fflush(stdout);
  fflush(stderr);
  // Skips the runtime's destructor, which would wait for a sign-in still listening.
  std::_Exit(0);
}
