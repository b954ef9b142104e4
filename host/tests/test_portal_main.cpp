// tarn_test_portal: a settings portal for the full-system tests. Serves the colour scheme given as
// its argument ("dark", "light" or "none") on the session bus, prints "ready" once it owns the
// portal's name, then takes a new scheme from each line of its standard input and announces it.
// Ends when its standard input closes.
#include <gio/gio.h>

#include <cstdio>
#include <string>

#include "fake_settings_portal.h"

namespace {

GVariant* scheme_value(const std::string& name) {
  return g_variant_new_uint32(name == "dark" ? 1 : name == "light" ? 2 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    std::fprintf(stderr, "tarn_test_portal: no session bus\n");
    return 1;
  }
  tarn::testing::FakeSettingsPortal portal(bus, 2, scheme_value(argc > 1 ? argv[1] : "none"));
  while (!portal.owns_name()) g_main_context_iteration(nullptr, TRUE);
  std::printf("ready\n");
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  struct Context {
    tarn::testing::FakeSettingsPortal* portal;
    GMainLoop* loop;
  } context{&portal, loop};
  g_io_add_watch(
      input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](GIOChannel* channel, GIOCondition, gpointer data) -> gboolean {
        auto* context = static_cast<Context*>(data);
        gchar* line = nullptr;
        GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
        if (status != G_IO_STATUS_NORMAL) {
          g_main_loop_quit(context->loop);
          return G_SOURCE_REMOVE;
        }
        std::string name = g_strstrip(line);
        g_free(line);
        context->portal->set_color_scheme(scheme_value(name));
        std::printf("%s\n", name.c_str());
        std::fflush(stdout);
        return G_SOURCE_CONTINUE;
      },
      &context);
  g_main_loop_run(loop);
  g_io_channel_unref(input);
  g_main_loop_unref(loop);
  g_object_unref(bus);
  return 0;
}
