// A change message on its way to the live sockets: its kind ("documents", "collections") and the
// teams whose sockets hear it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

struct Audience {
  // That team's sockets; when absent, the sockets of every team not listed in `except`.
  std::optional<std::string> team;
  std::vector<std::string> except;

  bool reaches(const std::string& socket_team) const;
};

struct Nudge {
  Audience audience;
  std::string kind;
};

// The text form that travels between backend processes.
std::string encode(const Nudge& nudge);
std::optional<Nudge> decode_nudge(std::string_view text);

}  // namespace backend
