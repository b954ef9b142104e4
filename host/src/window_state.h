// The window's size, position and maximised state, kept across starts in
// $XDG_STATE_HOME/tarn/window, and where the window opens from what was kept.
//
// The file holds one NAME=VALUE per line: width, height (the size when not maximised), x, y (left
// and top edge, absent where the window system does not tell them) and maximized (0 or 1).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "result.h"

namespace tarn {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct WindowState {
  Size size;
  std::optional<Point> position;
  bool maximized = false;
  bool operator==(const WindowState&) const = default;
};

std::string window_state_text(const WindowState& state);

// The state a file's text describes. Never fails on garbage: a value that is malformed or out of
// range is dropped, and without a usable width and height there is no state.
std::optional<WindowState> parse_window_state(std::string_view text);

struct WindowPlacement {
  Size size;
  std::optional<Point> position;  // nullopt: the window system places the window
  bool maximized = false;
  bool operator==(const WindowPlacement&) const = default;
};

// Where the window opens. `screens` are the work areas of the monitors, the primary one first.
// A kept window opens where it was, unless that is off every screen: then it opens centred on the
// primary screen. Its size is at least `minimum` and, where a screen is known, at most that
// screen's work area.
WindowPlacement place_window(const std::optional<WindowState>& kept, const std::vector<Rect>& screens,
                             Size default_size, Size minimum);

// $XDG_STATE_HOME/tarn/window, or empty without a home directory.
std::string window_state_path(const EnvLookup& env);

// Reads the file at `path`; nullopt when it is missing, unreadable or unusable.
std::optional<WindowState> read_window_state(const std::string& path);

// Replaces the file at `path` at once (through a temporary file), creating its directory.
Result<Unit> write_window_state(const std::string& path, const WindowState& state);

}  // namespace tarn
