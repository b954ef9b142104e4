// The baseline of the start-up benchmark: a bare GTK 3 + WebKitGTK 4.1 window of the same size
// that loads the same built interface from a directory through a custom scheme, and writes
// "[page:Finished] …" when the page has loaded, as tarn does. With --automation it lets
// WebKitWebDriver drive its view, so a benchmark that reads tarn's page through the driver can
// start this baseline the same way.
// Usage: tarn_bench_bare_window DIST_DIR [--automation]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

std::string dist_dir;

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = dist_dir + webkit_uri_scheme_request_get_path(request);
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
    GError* missing = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, missing);
    g_error_free(missing);
    return;
  }
  const char* type = g_str_has_suffix(path.c_str(), ".js")     ? "text/javascript"
                     : g_str_has_suffix(path.c_str(), ".css")  ? "text/css"
                     : g_str_has_suffix(path.c_str(), ".html") ? "text/html"
                                                               : "application/octet-stream";
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), type);
  g_object_unref(stream);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) {
    fprintf(stderr, "[page:Finished] %s\n", webkit_web_view_get_uri(view));
    fflush(stderr);
  }
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  // The driver checks the browser's name against the one a session asks for.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "BareWindow");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), view);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s DIST_DIR\n", argv[0]);
    return 2;
  }
  dist_dir = argv[1];
  bool automation = argc > 2 && std::string(argv[2]) == "--automation";
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 460, 820);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation", automation, nullptr));
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://app/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
