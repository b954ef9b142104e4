/*
 * Creates the single main GTK window around a WebKit view and connects the view to the rest of the
 * host. Two custom URI schemes serve bundled GResource assets and note images fetched by the
 * command table. A script message handler carries the page's invoke calls to the command table and
 * returns each answer on the main loop. A navigation policy either keeps the page in the view or
 * hands addresses to the system opener. Everything shares the Shell singleton, which
 * create_main_window fills; before that, and after the window is destroyed, present_main_window,
 * close_main_window and open_in_main_window do nothing.
 */
#include "web_window.h"

#include <cstdlib>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "asset_routes.h"
#include "navigation_policy.h"
#include "page_script.h"
#include "window_state.h"

namespace tarn {
namespace {

// The bridge global: window.__TARN__.core.invoke(name, args) returns a promise that resolves with
// the command's result or rejects with its error text as a plain string.
constexpr const char* bridge_script = R"js((function () {
  if (window.__TARN__) return;
  var handler = window.webkit.messageHandlers.tarn;
  function invoke(name, args) {
    return new Promise(function (resolve) {
      resolve(JSON.stringify({ name: String(name), args: args === undefined ? {} : args }));
    })
      .then(function (call) {
        return handler.postMessage(call);
      })
      .then(
        function (reply) {
          var answer = JSON.parse(reply);
          if (answer.ok) return answer.value;
          throw { tarnError: answer.error };
        },
        function (failure) {
          throw { tarnError: String((failure && failure.message) || failure) };
        },
      )
      .catch(function (failure) {
        throw failure && typeof failure.tarnError === 'string' ? failure.tarnError : String(failure);
      });
  }
  var core = Object.freeze({ invoke: invoke });
  Object.defineProperty(window, '__TARN__', { value: Object.freeze({ core: core }) });
})();)js";

// default_window_size is what place_window falls back on. minimum_view_size both bounds the
// placement and becomes the view's size request, so the window cannot shrink below it.
constexpr Size default_window_size{460, 820};
constexpr Size minimum_view_size{360, 520};
// Window changes come in bursts (a drag, a resize); the state is written once they settle.
constexpr guint state_save_delay_ms = 400;

// Process-wide state shared by every GTK and WebKit callback in this file. commands and opener are
// borrowed from create_main_window's caller, not owned.
struct Shell {
  CommandTable* commands = nullptr;
  UrlOpener* opener = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;

  // Links wait here while the page loads: its listener exists once it has.
  bool page_loaded = false;
  // Filled by open_in_main_window while page_loaded is false, then drained in order by
  // on_load_changed when a load finishes.
  std::vector<AppLink> pending_links;

  std::string state_path;
  WindowState state;     // the size and place of the window when neither maximised nor full screen
  guint state_save = 0;  // the pending write, if any
};

Shell& shell() {
  static Shell instance;
  return instance;
}

// --- Assets -----------------------------------------------------------------------------------

void finish_with(WebKitURISchemeRequest* request, int status, GBytes* bytes,
                 const std::string& content_type) {
  // The response reads from a memory stream over `bytes`. The caller keeps its own reference to
  // `bytes` and releases it after this returns, while the stream and response references taken
  // here are dropped once the request is finished.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  // An unparsable address, a host and path that asset_resource_path does not map, and a resource
  // missing from the bundle all end in the same 404 answer. A missing host is looked up as the
  // empty string.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  std::optional<std::string> resource;
  std::string path;
  if (uri != nullptr) {
    const char* host = g_uri_get_host(uri);
    path = g_uri_get_path(uri);
    resource = asset_resource_path(host ? host : "", path);
    g_uri_unref(uri);
  }
  GBytes* bytes = resource ? g_resources_lookup_data(resource->c_str(),
                                                     G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
                           : nullptr;
  if (bytes == nullptr) {
    static constexpr char missing[] = "Not found";
    // Wraps the literal without copying it. Subtracting one from sizeof leaves out the terminating
    // NUL, so the body is the nine visible characters.
    GBytes* body = g_bytes_new_static(missing, sizeof missing - 1);
    finish_with(request, 404, body, "text/plain; charset=utf-8");
    g_bytes_unref(body);
    return;
  }
  finish_with(request, 200, bytes, asset_content_type(*resource));
  g_bytes_unref(bytes);
}

// --- Images of notes --------------------------------------------------------------------------

// tarn-image://image/?src=<address>: an image of a note, fetched by the host (note_images.h).
constexpr const char* image_scheme = "tarn-image";

struct PendingImage {
  WebKitURISchemeRequest* request;
  Result<NoteImage> image;
};

gboolean deliver_image(gpointer data) {
  std::unique_ptr<PendingImage> pending(static_cast<PendingImage*>(data));
  if (pending->image) {
    // g_bytes_new copies the image, because `pending` and its bytes are freed when this returns.
    GBytes* bytes = g_bytes_new(pending->image->bytes.data(), pending->image->bytes.size());
    finish_with(pending->request, 200, bytes, pending->image->content_type);
    g_bytes_unref(bytes);
  } else {
    // A failed fetch fails the page's request, with the fetch's error text as the GError message.
    GError* failure = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, pending->image.error().c_str());
    webkit_uri_scheme_request_finish_error(pending->request, failure);
    g_error_free(failure);
  }
  g_object_unref(pending->request);
  return G_SOURCE_REMOVE;
}

void serve_image(WebKitURISchemeRequest* request, gpointer) {
  std::string source;
  // The query is kept percent-encoded so that g_uri_parse_params splits on & before decoding. Thus
  // src=a%26b yields a&b, whereas decoding first would cut the value at the ampersand. A missing
  // query or src leaves the source empty, and the empty source is still passed to fetch_image.
  if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_QUERY, nullptr)) {
    if (const char* query = g_uri_get_query(uri)) {
      if (GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr)) {
        if (auto* src = static_cast<const char*>(g_hash_table_lookup(params, "src"))) source = src;
        g_hash_table_unref(params);
      }
    }
    g_uri_unref(uri);
  }
  // The request must outlive this handler while the fetch runs. deliver_image drops this
  // reference.
  g_object_ref(request);
  shell().commands->fetch_image(source, [request](Result<NoteImage> image) {
    // The result goes to the default main context through g_main_context_invoke, so WebKit is
    // answered only from the main loop, whichever thread the callback runs on.
    g_main_context_invoke(nullptr, deliver_image, new PendingImage{request, std::move(image)});
  });
}

// --- Bridge -----------------------------------------------------------------------------------

// One pending call: the reply and its JavaScript context stay referenced until it is answered.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string envelope;
};

// Returns the envelope to the page as a JavaScript string, which the bridge script parses as JSON
// for ok, value and error. It then drops both references that reply_for took.
gboolean deliver_reply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  JSCValue* value = jsc_value_new_string(pending->context, pending->envelope.c_str());
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  return G_SOURCE_REMOVE;
}

// Answers on the main thread: at once when called there (tarn_log), else through its main loop.
Reply reply_for(WebKitScriptMessageReply* reply, JSCContext* context) {
  // Both references are taken here and released by deliver_reply. This keeps the reply and its
  // context alive even when a command answers after this handler has returned.
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  return [reply, context](CommandAnswer answer) {
    // The answer text is built on the calling thread, so only the finished string crosses to the
    // main loop.
    auto* pending = new PendingReply{reply, context, bridge_answer_text(answer)};
    g_main_context_invoke(nullptr, deliver_reply, pending);
  };
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer) {
  // The Reply is made first so that every path below, including a malformed message, settles the
  // page's promise. Returning TRUE tells WebKit the reply is handled here.
  Reply answer = reply_for(reply, jsc_value_get_context(message));
  std::optional<BridgeCall> call;
  // The bridge script posts the JSON.stringify of name and args. A non-string message, or text
  // that decode_bridge_call refuses, is therefore answered with an error instead of reaching a
  // command.
  if (jsc_value_is_string(message)) {
    gchar* text = jsc_value_to_string(message);
    call = decode_bridge_call(text);
    g_free(text);
  }
  if (!call) {
    answer(CommandAnswer::failure("invalid bridge message"));
    return TRUE;
  }
  // A false result means no command has this name, and that case is answered here.
  if (!shell().commands->handle(call->name, call->args, answer)) {
    answer(CommandAnswer::failure(command_not_found(call->name)));
  }
  return TRUE;
}

// --- Navigation -------------------------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses keep WebKit's default handling
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  Navigation verdict = decide_navigation(uri ? uri : "");
  // Only in-view navigations are loaded. A new-window request with a load verdict falls through
  // and is ignored, so no second view is opened.
  if (verdict == Navigation::load && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // An external address goes to the system opener and is then ignored in the view, so the page
  // stays where it is. A failure to open is only written to the diagnostic output.
  if (verdict == Navigation::open_externally) {
    if (auto opened = shell().opener->open(uri); !opened) {
      write_diagnostic_line("[navigation] " + std::string(uri) + ": " + opened.error());
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// --- Page loads and window ------------------------------------------------------------------

void hand_to_page(const AppLink& link) {
  // Runs the link script in the page without a completion callback, so its result and any script
  // error are discarded.
  webkit_web_view_evaluate_javascript(shell().view, open_address_script(link).c_str(), -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  const char* name = event == WEBKIT_LOAD_STARTED    ? "Started"
                     : event == WEBKIT_LOAD_FINISHED ? "Finished"
                                                     : nullptr;
  if (name == nullptr) return;
  const char* uri = webkit_web_view_get_uri(view);
  write_diagnostic_line(std::string("[page:") + name + "] " + (uri ? uri : ""));
  Shell& s = shell();
  // A started load clears page_loaded, so links arriving during a reload also wait for that load
  // to finish.
  s.page_loaded = event == WEBKIT_LOAD_FINISHED;
  if (!s.page_loaded) return;
  // Moving leaves the vector in an unspecified state, so clear makes the queue empty before the
  // links are handed over in arrival order.
  std::vector<AppLink> links = std::move(s.pending_links);
  s.pending_links.clear();
  for (const AppLink& link : links) hand_to_page(link);
}

// --- Size and place kept across starts ------------------------------------------------------

std::vector<Rect> screen_work_areas(GdkDisplay* display) {
  // Index -1 stands for the primary monitor, so the primary is listed first and skipped when its
  // index comes round again. With three monitors and the primary at index 1, the order is 1, 0, 2.
  // A display without a primary lists the others in index order.
  std::vector<Rect> areas;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  int count = gdk_display_get_n_monitors(display);
  for (int i = -1; i < count; ++i) {
    // The primary monitor first, then the others.
    GdkMonitor* monitor = i < 0 ? primary : gdk_display_get_monitor(display, i);
    if (monitor == nullptr || (i >= 0 && monitor == primary)) continue;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    areas.push_back(Rect{area.x, area.y, area.width, area.height});
  }
  return areas;
}

gboolean save_window_state(gpointer) {
  Shell& s = shell();
  // The id is cleared first because G_SOURCE_REMOVE ends this source. The destroy handler also
  // calls this directly, after removing the source itself.
  s.state_save = 0;
  if (auto saved = write_window_state(s.state_path, s.state); !saved) {
    write_diagnostic_line("[window] the size and place were not kept: " + saved.error());
  }
  return G_SOURCE_REMOVE;
}

void save_window_state_soon() {
  Shell& s = shell();
  // Without a state path, which place_main_window sets, nothing is ever written.
  if (s.state_path.empty()) return;
  // Each call restarts the 400 ms timer, so a drag that fires many configure events writes once,
  // after 400 ms without a change.
  if (s.state_save != 0) g_source_remove(s.state_save);
  s.state_save = g_timeout_add(state_save_delay_ms, save_window_state, nullptr);
}

bool is_maximised_or_full(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  // An unrealised window has no GdkWindow yet, so it counts as neither maximised nor full screen.
  if (surface == nullptr) return false;
  GdkWindowState state = gdk_window_get_state(surface);
  return (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
}

// Keeps the size and place the window has when it is neither maximised nor full screen, so that
// leaving the maximised state later still has somewhere to go back to.
gboolean on_configure(GtkWidget* window, GdkEventConfigure*, gpointer) {
  if (is_maximised_or_full(window)) return FALSE;
  Shell& s = shell();
  gtk_window_get_size(GTK_WINDOW(window), &s.state.size.width, &s.state.size.height);
  // Only X11 tells a window where it is; elsewhere the window system places it each time.
  if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(window))) {
    Point at;
    gtk_window_get_position(GTK_WINDOW(window), &at.x, &at.y);
    s.state.position = at;
  }
  save_window_state_soon();
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer) {
  // Only the maximised flag is kept; full screen is never saved. An event that leaves the flag
  // unchanged schedules no write.
  bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  Shell& s = shell();
  if (maximized != s.state.maximized) {
    s.state.maximized = maximized;
    save_window_state_soon();
  }
  return FALSE;
}

// Opens the window where it was, or centred when that is off every screen now.
void place_main_window(GtkWindow* window, const std::string& state_path) {
  // Unreadable state arrives as nullopt, and place_window then decides from the defaults and the
  // current work areas.
  std::optional<WindowState> kept = read_window_state(state_path);
  WindowPlacement placement =
      place_window(kept, screen_work_areas(gtk_widget_get_display(GTK_WIDGET(window))),
                   default_window_size, minimum_view_size);
  gtk_window_set_default_size(window, placement.size.width, placement.size.height);
  if (placement.position) gtk_window_move(window, placement.position->x, placement.position->y);
  if (placement.maximized) gtk_window_maximize(window);
  Shell& s = shell();
  s.state_path = state_path;
  // Seeding state from the placement means a later configure or state event saves a complete
  // record. Setting state_path here is what enables saving at all.
  s.state = WindowState{placement.size, placement.position, placement.maximized};
}

void on_view_close(WebKitWebView*, gpointer) {
  // The page's own request to close its window, such as window.close(), destroys the main window.
  if (shell().window) gtk_widget_destroy(shell().window);
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer) {
  // An automation session drives the existing view instead of getting a new one.
  return shell().view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Tarn");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), nullptr);
}

WebKitWebContext* create_web_context(bool automation) {
  // Website data and cache live in a tarn subdirectory of the user's data and cache directories.
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), "tarn", nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "tarn", nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  // The web process's memory limit in MiB, chosen by $TARN_WEBKIT_MEMORY_LIMIT_MB for measuring;
  // past fractions of it WebKit releases caches and collects garbage.
  WebKitMemoryPressureSettings* pressure = nullptr;
  if (const char* limit = g_getenv("TARN_WEBKIT_MEMORY_LIMIT_MB")) {
    pressure = webkit_memory_pressure_settings_new();
    // The text is read with atoi, so a value that is not a number is taken as 0.
    webkit_memory_pressure_settings_set_memory_limit(pressure, static_cast<guint>(std::atoi(limit)));
  }
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                  data, "memory-pressure-settings", pressure,
                                                  nullptr));
  if (pressure) webkit_memory_pressure_settings_free(pressure);
  g_object_unref(data);

  // WebKit's cache model, chosen by $TARN_WEBKIT_CACHE_MODEL for measuring (host/bench and
  // interface/bench/idleCitizen.sh compare them); without it, WebKit's own default.
  if (const char* model = g_getenv("TARN_WEBKIT_CACHE_MODEL")) {
    const std::string name = model;
    if (name == "document-viewer") webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (name == "document-browser") webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    if (name == "web-browser") webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  }
  // Both schemes are served by this process and registered as secure; only the asset scheme is
  // also CORS-enabled.
  webkit_web_context_register_uri_scheme(context, std::string(app_scheme).c_str(), serve_asset,
                                         nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, image_scheme, serve_image, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, image_scheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(app_scheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(app_scheme).c_str());
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  return context;
}

WebKitUserContentManager* create_content_manager(const Config& config) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The bridge script is added before the initialization script, and both are injected into every
  // frame at document start. The bridge returns early when window.__TARN__ already exists.
  for (const std::string& source : {std::string(bridge_script), initialization_script(config)}) {
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // The signal detail and the handler name must both be tarn, the name the bridge script reads
  // from window.webkit.messageHandlers.
  g_signal_connect(content, "script-message-with-reply-received::tarn",
                   G_CALLBACK(on_bridge_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tarn", nullptr);
  return content;
}

// --- File chooser -----------------------------------------------------------------------------

struct PendingChoice {
  std::function<void(std::optional<std::string>)> done;
};

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back the PendingChoice allocated in choose and frees it whatever the response.
  std::unique_ptr<PendingChoice> pending(static_cast<PendingChoice*>(data));
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // A path is reported only on accept and only when the choice has a local file name; otherwise
    // done receives nullopt.
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = name;
      g_free(name);
    }
  }
  g_object_unref(dialog);
  pending->done(std::move(path));
}

}  // namespace

void WindowFileChooser::choose(ChooserKind kind, const std::string& title,
                               std::function<void(std::optional<std::string>)> done) {
  GtkWindow* parent = shell().window ? GTK_WINDOW(shell().window) : nullptr;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Image choices get one filter, named by the title, that admits any image MIME type. Other kinds
  // get no filter.
  if (kind == ChooserKind::image) {
    GtkFileFilter* images = gtk_file_filter_new();
    gtk_file_filter_set_name(images, title.c_str());
    gtk_file_filter_add_mime_type(images, "image/*");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), images);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), new PendingChoice{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void write_diagnostic_line(const std::string& line) {
  std::string text = line + "\n";
  fwrite(text.data(), 1, text.size(), stderr);
  fflush(stderr);
}

std::string create_main_window(GtkApplication* app, const WindowOptions& options,
                               CommandTable& commands, UrlOpener& opener) {
  Shell& s = shell();
  // Only one main window may exist at a time. Success is reported as the empty string and failure
  // as an error text.
  if (s.window != nullptr) return "la finestra principale esiste già";
  // The borrowed pointers are stored before any view exists, so every callback connected below
  // finds them set.
  s.commands = &commands;
  s.opener = &opener;

  WebKitWebContext* context = create_web_context(options.automation);
  WebKitUserContentManager* content = create_content_manager(options.config);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content,
                                            "is-controlled-by-automation", options.automation,
                                            nullptr));
  // The view holds the context and the content manager from here on, so the local references are
  // released.
  g_object_unref(content);
  g_object_unref(context);
  if (view == nullptr) return "impossibile creare la vista web";
  s.view = WEBKIT_WEB_VIEW(view);

  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);

  GtkWidget* window = gtk_application_window_new(app);
  gtk_widget_set_name(window, "main");
  gtk_window_set_role(GTK_WINDOW(window), "main");
  gtk_window_set_title(GTK_WINDOW(window), "Tarn");
  // Placed before being shown, so the kept size and position take effect on first display.
  place_main_window(GTK_WINDOW(window), options.state_path);
  gtk_widget_set_size_request(view, minimum_view_size.width, minimum_view_size.height);
  if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(
          (std::string(asset_resource_prefix) + "/favicon.ico").c_str(), nullptr)) {
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), nullptr);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), nullptr);
  // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     Shell& s = shell();
                     // A change still waiting to be written is written now.
                     if (s.state_save != 0) {
                       g_source_remove(s.state_save);
                       save_window_state(nullptr);
                     }
                     // Resetting these makes the window entry points no-ops and lets
                     // create_main_window run again. commands and opener keep their values.
                     s.window = nullptr;
                     s.view = nullptr;
                     s.page_loaded = false;
                   }),
                   nullptr);
  s.window = window;

  webkit_web_view_load_uri(s.view, std::string(app_start_uri).c_str());
  gtk_widget_show_all(window);
  return {};
}

void present_main_window() {
  if (shell().window) gtk_window_present(GTK_WINDOW(shell().window));
}

void close_main_window() {
  if (shell().window) gtk_window_close(GTK_WINDOW(shell().window));
}

void open_in_main_window(const AppLink& link) {
  Shell& s = shell();
  if (s.view == nullptr) return;
  if (s.page_loaded) {
    hand_to_page(link);
  } else {
    // Queued until on_load_changed sees the load finish.
    s.pending_links.push_back(link);
  }
}

}  // namespace tarn
