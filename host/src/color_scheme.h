// The desktop's light or dark preference, read from the XDG desktop portal's Settings interface
// (namespace "org.freedesktop.appearance", key "color-scheme") and followed as it changes. GNOME,
// KDE and the other desktops with a portal publish it there.
#pragma once

#include <functional>
#include <memory>
#include <optional>

typedef struct _GVariant GVariant;

namespace tarn {

enum class ColorScheme { no_preference, prefer_dark, prefer_light };

// The preference a portal value holds (an unsigned 32-bit 0, 1 or 2, possibly inside one or two
// variants); nullopt for anything else.
std::optional<ColorScheme> color_scheme_of(GVariant* value);

// Follows the preference on the session bus. `changed` runs on the thread-default main context of
// the thread that made the watch: once with the preference when it has been read, then on every
// change. Without a portal it never runs.
class ColorSchemeWatch {
 public:
  using Listener = std::function<void(ColorScheme)>;
  explicit ColorSchemeWatch(Listener changed);
  ~ColorSchemeWatch();
  ColorSchemeWatch(const ColorSchemeWatch&) = delete;
  ColorSchemeWatch& operator=(const ColorSchemeWatch&) = delete;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tarn
