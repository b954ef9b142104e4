/*
 * FakeSettingsPortal builds introspection XML for the Settings interface and registers an object
 * at the portal path. The object serves Read, ReadOne from version 2 on, and a version property,
 * and the fake then requests the portal's well-known name on the given connection. The
 * name-acquired callback sets owns_name_, which tests poll before starting a watch.
 * set_color_scheme replaces the held value and goes through announce, which emits SettingChanged
 * and flushes. Every callback receives `this` as user data, so the object must keep its address
 * while registered, which the tests do by holding it in a unique_ptr.
 */
#include "fake_settings_portal.h"

namespace tarn::testing {
namespace {

constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";

// Version 1 of the interface has no ReadOne: a call of it gets the bus's "unknown method" error.
std::string interface_xml(int version) {
  // The ReadOne method element is included only from version 2 on; below that this string is
  // empty.
  std::string read_one = version >= 2 ? R"(
      <method name="ReadOne">
        <arg type="s" name="namespace" direction="in"/>
        <arg type="s" name="key" direction="in"/>
        <arg type="v" name="value" direction="out"/>
      </method>)"
                                      : "";
  // Read, the SettingChanged signal and the version property appear in every version.
  return R"(<node><interface name="org.freedesktop.portal.Settings">
      <method name="Read">
        <arg type="s" name="namespace" direction="in"/>
        <arg type="s" name="key" direction="in"/>
        <arg type="v" name="value" direction="out"/>
      </method>)" +
         read_one + R"(
      <signal name="SettingChanged">
        <arg type="s" name="namespace"/>
        <arg type="s" name="key"/>
        <arg type="v" name="value"/>
      </signal>
      <property name="version" type="u" access="read"/>
    </interface></node>)";
}

}  // namespace

FakeSettingsPortal::FakeSettingsPortal(GDBusConnection* bus, int version, GVariant* color_scheme)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), version_(version), color_scheme_(g_variant_ref_sink(color_scheme)) {
  // The XML holds exactly one interface, which is why interfaces[0] is used below.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml(version).c_str(), nullptr);
  // The static vtable is shared by every instance, and the instance is recovered from user data.
  // The get_property slot returns version_ whatever property is asked for, since only one is
  // declared.
  static const GDBusInterfaceVTable vtable = {
      on_method,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
         gpointer data) -> GVariant* {
        return g_variant_new_uint32(static_cast<guint32>(static_cast<FakeSettingsPortal*>(data)->version_));
      },
      nullptr,
      {}};
  // Registration keeps its own reference to the interface info, so the node can be released
  // straight after.
  registration_ = g_dbus_connection_register_object(bus_, portal_path, node->interfaces[0], &vtable, this,
                                                    nullptr, nullptr);
  g_dbus_node_info_unref(node);
  // No name-lost callback is given, so owns_name_ never goes back to false.
  name_ = g_bus_own_name_on_connection(
      bus_, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer data) {
        static_cast<FakeSettingsPortal*>(data)->owns_name_ = true;
      },
      nullptr, this, nullptr);
}

FakeSettingsPortal::~FakeSettingsPortal() {
  // The name is released and the object unregistered before the flush, so both messages leave
  // before the connection reference is dropped.
  g_bus_unown_name(name_);
  g_dbus_connection_unregister_object(bus_, registration_);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_variant_unref(color_scheme_);
  g_object_unref(bus_);
}

void FakeSettingsPortal::set_color_scheme(GVariant* value) {
  // The old value is released before the new floating value is sunk and kept.
  g_variant_unref(color_scheme_);
  color_scheme_ = g_variant_ref_sink(value);
  announce("org.freedesktop.appearance", "color-scheme", color_scheme_);
}

void FakeSettingsPortal::announce(const char* name_space, const char* key, GVariant* value) {
  g_dbus_connection_emit_signal(bus_, nullptr, portal_path, settings_interface, "SettingChanged",
                                g_variant_new("(ssv)", name_space, key, value), nullptr);
  // Flushing puts the signal on the bus before the test starts iterating its main context.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

void FakeSettingsPortal::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* method, GVariant* parameters,
                                   GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<FakeSettingsPortal*>(data);
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  // The &s format borrows both strings from parameters, which stays alive for the whole call.
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  // Read and ReadOne both answer every other namespace or key with the same NotFound error.
  if (g_strcmp0(name_space, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  // Read wraps the value in one more variant than ReadOne, as the real portal does.
  GVariant* value = g_strcmp0(method, "Read") == 0 ? g_variant_new_variant(portal->color_scheme_)
                                                   : portal->color_scheme_;
  // The "(v)" out argument adds one more level. For example, uint32 1 read through Read arrives as
  // a variant holding a variant holding 1, which is two levels, the most color_scheme_of accepts.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

}  // namespace tarn::testing
