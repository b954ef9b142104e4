// Stands in for the desktop portal's Settings interface on a session bus, serving the
// "org.freedesktop.appearance" "color-scheme" value, for the tests of the colour-scheme watch and
// of the running app (tarn_test_portal).
#pragma once

#include <gio/gio.h>

#include <string>

namespace tarn::testing {

class FakeSettingsPortal {
 public:
  // Serves version 2 of the interface (with ReadOne) or version 1 (Read only) under the portal's
  // name on `bus`, starting with `color_scheme` (taken).
  FakeSettingsPortal(GDBusConnection* bus, int version, GVariant* color_scheme);
  ~FakeSettingsPortal();
  FakeSettingsPortal(const FakeSettingsPortal&) = delete;
  FakeSettingsPortal& operator=(const FakeSettingsPortal&) = delete;

  // Whether the bus has given it the portal's name yet.
  bool owns_name() const { return owns_name_; }

  // Changes the colour scheme and announces it, as the portal does.
  void set_color_scheme(GVariant* value);

  // Announces a change of any setting, with any value.
  void announce(const char* name_space, const char* key, GVariant* value);

 private:
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);

  GDBusConnection* bus_;
  int version_;
  GVariant* color_scheme_;
  guint registration_ = 0;
  guint name_ = 0;
  bool owns_name_ = false;
};

}  // namespace tarn::testing
