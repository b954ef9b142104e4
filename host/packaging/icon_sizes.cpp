// tarn_icon_sizes SOURCE OUTPUT_DIR NAME SIZE…: writes the hicolor theme's
// OUTPUT_DIR/SIZExSIZE/apps/NAME.png for each size, scaled from the largest image in SOURCE (the
// app's own icon). Whole multiples keep the pixel-art edges sharp; other sizes are smoothed.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s SOURCE OUTPUT_DIR NAME SIZE...\n", argv[0]);
    return 2;
  }
  GError* failure = nullptr;
  GdkPixbuf* source = gdk_pixbuf_new_from_file(argv[1], &failure);
  if (source == nullptr) {
    std::fprintf(stderr, "%s: %s\n", argv[1], failure->message);
    return 1;
  }
  int source_size = gdk_pixbuf_get_width(source);
  for (int i = 4; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::fprintf(stderr, "not a size: %s\n", argv[i]);
      return 2;
    }
    std::string dir = std::string(argv[2]) + "/" + argv[i] + "x" + argv[i] + "/apps";
    if (g_mkdir_with_parents(dir.c_str(), 0755) != 0) {
      std::perror(dir.c_str());
      return 1;
    }
    GdkInterpType how = size % source_size == 0 ? GDK_INTERP_NEAREST : GDK_INTERP_HYPER;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source, size, size, how);
    std::string file = dir + "/" + argv[3] + ".png";
    if (!gdk_pixbuf_save(scaled, file.c_str(), "png", &failure, nullptr)) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), failure->message);
      return 1;
    }
    g_object_unref(scaled);
  }
  g_object_unref(source);
  return 0;
}
