// Process entry of the desktop host: configuration, the application context, the window shell.
#include <gtk/gtk.h>
#include <pthread.h>

#include <boost/asio/thread_pool.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asset_routes.h"
#include "commands.h"
#include "config.h"
#include "http_client.h"
#include "secret_service_store.h"
#include "system_browser.h"
#include "token_cache.h"
#include "web_window.h"

namespace {

using namespace tarn;

constexpr const char* application_id = "com.quillmoor.tarn.desktop";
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

struct Startup {
  WindowOptions options;
  AppState* state;
  boost::asio::thread_pool* runtime;
  CommandTable* commands;
  UrlOpener* opener;
  std::string failure;
};

void on_startup(GApplication* app, gpointer data) {
  auto* startup = static_cast<Startup*>(data);
  // The credential store is read while the window and the page are being set up. Only the
  // primary instance gets here: a second start hands over to it without reading the store.
  read_tokens_ahead(*startup->state, *startup->runtime);
  startup->failure =
      create_main_window(GTK_APPLICATION(app), startup->options, *startup->commands, *startup->opener);
  if (!startup->failure.empty()) g_application_quit(app);
}

void on_activate(GApplication*, gpointer) { present_main_window(); }

}  // namespace

int main(int argc, char** argv) {
  init_http();

  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  }

  ResolvedConfig resolved = resolve_config(process_environment(), built_in_defaults());
  if (resolved.missing_line) write_diagnostic_line(*resolved.missing_line);

  build_context_on_own_thread();

  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    stop(std::string("errore nell'avvio di Tarn: cannot open display: ") + (display ? display : ""));
  }

  // These live until the process ends; commands still running at exit are abandoned.
  static SecretServiceStore store;
  static AppState state(resolved.config, store);
  static SystemBrowser browser;
  static Host host{state, browser, HostSettings{}};
  static boost::asio::thread_pool runtime(runtime_threads);
  static CommandTable commands(host, runtime, write_diagnostic_line);

  // Under automation every start is its own instance, so a test never hands its window to a
  // leftover one.
  GApplicationFlags flags = automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  GtkApplication* app = gtk_application_new(application_id, flags);
  Startup startup{WindowOptions{resolved.config, automation}, &state, &runtime, &commands, &browser, {}};
  g_signal_connect(app, "startup", G_CALLBACK(on_startup), &startup);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);

  char* shell_argv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, shell_argv);
  if (!startup.failure.empty()) stop("errore nell'avvio di Tarn: " + startup.failure);
  if (status != 0) stop("errore nell'avvio di Tarn: the application could not run (status " +
                        std::to_string(status) + ")");
  g_object_unref(app);
  fflush(stdout);
  fflush(stderr);
  // Skips the runtime's destructor, which would wait for a sign-in still listening.
  std::_Exit(0);
}
