/*
 * Keeps the window's size, position and maximised flag across starts, and works out where the
 * window opens from them. window_state_text and parse_window_state turn a WindowState into
 * NAME=VALUE lines and back. read_window_state and write_window_state move that text to and from a
 * file; a write goes through a ".new" file that is then renamed over the target. place_window
 * takes the parsed state and the screens' work areas, fits the size, and keeps the stored position
 * only while the window stays reachable on some screen.
 */
#include "window_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "xdg_dirs.h"

namespace tarn {
namespace {

// Larger than any screen; keeps the arithmetic below far from overflow.
constexpr int coordinate_limit = 1'000'000;
// How much of a window must lie on a screen for it to count as on that screen: enough to take
// hold of it.
constexpr int reachable_part = 64;

// Accepts only a decimal integer that fills the whole text and lies within [lowest, highest].
// from_chars takes a leading minus but no plus sign or spaces, so "5px", " 5" and values beyond
// int all give nullopt.
std::optional<int> number_in(std::string_view text, int lowest, int highest) {
  int value = 0;
  auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (code != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// Gives the length of the intersection of [start_a, start_a+length_a) and [start_b,
// start_b+length_b), or 0 where they do not meet. The sums are done in long long so they cannot
// overflow. Example: 100,800 against 0,1920 gives start 100, end 900, so 800.
int overlap(int start_a, int length_a, int start_b, int length_b) {
  long long start = std::max<long long>(start_a, start_b);
  long long end = std::min<long long>(static_cast<long long>(start_a) + length_a,
                                      static_cast<long long>(start_b) + length_b);
  return end > start ? static_cast<int>(end - start) : 0;
}

bool reachable_on(const Rect& screen, Point at, Size size) {
  return overlap(at.x, size.width, screen.x, screen.width) >= std::min(reachable_part, size.width) &&
         overlap(at.y, size.height, screen.y, screen.height) >= std::min(reachable_part, size.height);
}

// Shrinks to the screen first, then grows to the minimum, so the minimum wins over a smaller
// screen. Example: 3000x500 on a 1920x1080 screen with minimum 400x600 gives 1920x600.
Size fitted(Size size, Size minimum, const Rect* screen) {
  if (screen) {
    size.width = std::min(size.width, screen->width);
    size.height = std::min(size.height, screen->height);
  }
  return Size{std::max(size.width, minimum.width), std::max(size.height, minimum.height)};
}

// Creates each missing directory of `path`, private to the user as the XDG rules ask.
int make_directories(const std::string& path) {
  // Visits each '/' after the first character, so a leading '/' never yields an empty prefix. For
  // "/a/b" it makes "/a", then "/a/b", because the npos substring is the whole path. It returns
  // the errno of the first failure other than EEXIST, or 0 after the last level.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return 0;
  }
}

}  // namespace

// Writes width and height always, x and y only together, and maximized as 1 or 0. This is exactly
// the form parse_window_state reads back.
std::string window_state_text(const WindowState& state) {
  std::string text = "width=" + std::to_string(state.size.width) + "\n";
  text += "height=" + std::to_string(state.size.height) + "\n";
  if (state.position) {
    text += "x=" + std::to_string(state.position->x) + "\n";
    text += "y=" + std::to_string(state.position->y) + "\n";
  }
  text += std::string("maximized=") + (state.maximized ? "1" : "0") + "\n";
  return text;
}

// For a repeated name the later line wins. A malformed later value resets the name to nullopt
// rather than keeping an earlier good one. Lines without '=' and unknown names are skipped.
std::optional<WindowState> parse_window_state(std::string_view text) {
  std::optional<int> width, height, x, y;
  bool maximized = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read; after it, text is empty and the loop ends.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Drops one trailing carriage return, so files with CRLF line ends parse the same.
    if (line.ends_with('\r')) line.remove_suffix(1);
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = line.substr(0, equals), value = line.substr(equals + 1);
    if (name == "width") width = number_in(value, 1, coordinate_limit);
    if (name == "height") height = number_in(value, 1, coordinate_limit);
    if (name == "x") x = number_in(value, -coordinate_limit, coordinate_limit);
    if (name == "y") y = number_in(value, -coordinate_limit, coordinate_limit);
    // Any value other than exactly "1" counts as not maximised.
    if (name == "maximized") maximized = value == "1";
  }
  if (!width || !height) return std::nullopt;
  WindowState state{Size{*width, *height}, std::nullopt, maximized};
  // An x without a y, or a y without an x, is dropped, and the window system places the window.
  if (x && y) state.position = Point{*x, *y};
  return state;
}

WindowPlacement place_window(const std::optional<WindowState>& kept, const std::vector<Rect>& screens,
                             Size default_size, Size minimum) {
  if (!kept) return WindowPlacement{fitted(default_size, minimum, nullptr), std::nullopt, false};
  std::vector<Rect> usable;
  // Screens with zero or negative width or height are left out, so they can neither hold the
  // window nor act as the primary screen.
  std::copy_if(screens.begin(), screens.end(), std::back_inserter(usable),
               [](const Rect& r) { return r.width > 0 && r.height > 0; });
  // With no usable screen nothing can be checked, so the kept position stands and only the minimum
  // size applies.
  if (usable.empty()) return WindowPlacement{fitted(kept->size, minimum, nullptr), kept->position, kept->maximized};

  if (kept->position) {
    // The first screen, in the given order, on which the window is reachable is the one its size
    // is clamped to.
    for (const Rect& screen : usable) {
      if (reachable_on(screen, *kept->position, kept->size)) {
        return WindowPlacement{fitted(kept->size, minimum, &screen), kept->position, kept->maximized};
      }
    }
  } else {
    // The window system never told where the window was; it places it again.
    return WindowPlacement{fitted(kept->size, minimum, &usable.front()), std::nullopt, kept->maximized};
  }
  // Reached only when a position was kept but is off every screen. Example: primary at 0,0 sized
  // 1920x1080 with a fitted size of 800x600 gives 560,240. A size raised to the minimum beyond the
  // screen gives a negative offset.
  const Rect& primary = usable.front();
  Size size = fitted(kept->size, minimum, &primary);
  Point centred{primary.x + (primary.width - size.width) / 2, primary.y + (primary.height - size.height) / 2};
  return WindowPlacement{size, centred, kept->maximized};
}

// An empty result here makes read_window_state return nullopt and write_window_state return an
// error.
std::string window_state_path(const EnvLookup& env) {
  std::string base = xdg_state_home(env);
  return base.empty() ? std::string() : base + "/tarn/window";
}

std::optional<WindowState> read_window_state(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The file is a few short lines; anything longer is not ours.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // At most 4096 bytes are read, and gcount trims the buffer to them, so a longer file is parsed
  // from its first 4096 bytes only.
  text.resize(static_cast<size_t>(in.gcount()));
  return parse_window_state(text);
}

Result<Unit> write_window_state(const std::string& path, const WindowState& state) {
  if (path.empty()) return error("no home directory for the window state");
  size_t slash = path.rfind('/');
  // A path with no '/', or whose only '/' is the leading one, has no directory to create.
  if (slash != std::string::npos && slash > 0) {
    if (int failure = make_directories(path.substr(0, slash))) return error(std::strerror(failure));
  }
  // The new text goes to a side file that is then renamed over the target. A reader therefore sees
  // either the old file or the whole new one.
  std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << window_state_text(state);
    out.flush();
    // The failure check comes after flush, and the stream closes when this block ends, before the
    // rename.
    if (!out) return error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return error(std::strerror(errno));
  return Unit{};
}

}  // namespace tarn
