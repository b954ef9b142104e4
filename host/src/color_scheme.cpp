#include "color_scheme.h"

#include <gio/gio.h>

namespace tarn {

struct ColorSchemeWatch::State {
  Listener changed;
  GCancellable* cancellable = g_cancellable_new();
  GDBusConnection* bus = nullptr;
  guint subscription = 0;

  ~State() {
    if (bus) g_object_unref(bus);
    g_object_unref(cancellable);
  }
};

namespace {

using State = ColorSchemeWatch::State;
using Held = std::shared_ptr<State>;

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
constexpr int call_time_limit_ms = 5000;

// Each asynchronous step holds the state until its callback runs: a watch destroyed meanwhile
// cancels the step, and the callback still finds the state it was given.
gpointer hold(const Held& state) { return new Held(state); }
std::unique_ptr<Held> held(gpointer data) { return std::unique_ptr<Held>(static_cast<Held*>(data)); }

// Nothing reaches the listener once the watch is gone.
void report(State& state, GVariant* value) {
  if (g_cancellable_is_cancelled(state.cancellable)) return;
  if (auto scheme = color_scheme_of(value)) state.changed(*scheme);
}

// The value of a (v) answer, or nullptr after a failure (kept in `failure` when asked for).
GVariant* value_of_answer(GObject* source, GAsyncResult* result, GError** failure) {
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, failure);
  if (answer == nullptr) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(answer, "(v)", &value);
  g_variant_unref(answer);
  return value;
}

void call(const Held& state, const char* method, GAsyncReadyCallback done) {
  g_dbus_connection_call(state->bus, portal_name, portal_path, settings_interface, method,
                         g_variant_new("(ss)", appearance, color_scheme_key), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, call_time_limit_ms, state->cancellable, done,
                         hold(state));
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto state = held(data);
  if (GVariant* value = value_of_answer(source, result, nullptr)) {
    report(**state, value);
    g_variant_unref(value);
  }
}

// Portals before version 2 have no ReadOne; their Read wraps the value in a second variant.
void on_read_one(GObject* source, GAsyncResult* result, gpointer data) {
  auto state = held(data);
  GError* failure = nullptr;
  if (GVariant* value = value_of_answer(source, result, &failure)) {
    report(**state, value);
    g_variant_unref(value);
    return;
  }
  if (g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) call(*state, "Read", on_read);
  g_error_free(failure);
}

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (g_strcmp0(name_space, appearance) == 0 && g_strcmp0(key, color_scheme_key) == 0) {
    report(**static_cast<Held*>(data), value);
  }
  g_variant_unref(value);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto state = held(data);
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (bus == nullptr) return;  // no session bus, or the watch has gone
  if (g_cancellable_is_cancelled((*state)->cancellable)) {
    g_object_unref(bus);
    return;
  }
  (*state)->bus = bus;
  // Listening first, so a change made while the value is being read is not missed.
  (*state)->subscription = g_dbus_connection_signal_subscribe(
      bus, portal_name, settings_interface, "SettingChanged", portal_path, appearance,
      G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, hold(*state),
      [](gpointer data) { delete static_cast<Held*>(data); });
  call(*state, "ReadOne", on_read_one);
}

}  // namespace

std::optional<ColorScheme> color_scheme_of(GVariant* value) {
  if (value == nullptr) return std::nullopt;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    switch (g_variant_get_uint32(value)) {
      case 0: return ColorScheme::no_preference;
      case 1: return ColorScheme::prefer_dark;
      case 2: return ColorScheme::prefer_light;
      default: return std::nullopt;
    }
  }
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) return std::nullopt;
  // ReadOne gives the value in one variant, Read in two; deeper nesting is not a portal's.
  GVariant* inner = g_variant_get_variant(value);
  std::optional<ColorScheme> scheme;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    scheme = color_scheme_of(inner);
  } else if (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* innermost = g_variant_get_variant(inner);
    if (g_variant_is_of_type(innermost, G_VARIANT_TYPE_UINT32)) scheme = color_scheme_of(innermost);
    g_variant_unref(innermost);
  }
  g_variant_unref(inner);
  return scheme;
}

ColorSchemeWatch::ColorSchemeWatch(Listener changed) : state_(std::make_shared<State>()) {
  state_->changed = std::move(changed);
  g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable, on_bus, hold(state_));
}

ColorSchemeWatch::~ColorSchemeWatch() {
  g_cancellable_cancel(state_->cancellable);
  // The subscription holds the state too; ending it lets the state go.
  if (state_->subscription != 0) g_dbus_connection_signal_unsubscribe(state_->bus, state_->subscription);
}

}  // namespace tarn
