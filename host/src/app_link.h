// Links to a note or a collection that the desktop hands the app: "tarn://note/<id>",
// "tarn://collection/<id>", and the shareable web addresses whose path starts with "/note/<id>"
// or "/collection/<id>" on any host. The page reads the same forms (interface/foundation/links.ts).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarn {

struct AppLink {
  enum class Kind { note, collection };
  Kind kind;
  std::string id;  // letters, digits, "_" and "-"; never empty

  // The app's own form of the link, "tarn://note/<id>" or "tarn://collection/<id>".
  std::string text() const;
  bool operator==(const AppLink&) const = default;
};

// The note or collection an address names, or nullopt when it names neither. Surrounding white
// space is ignored, and so is anything after the id.
std::optional<AppLink> parse_app_link(std::string_view address);

// The script that hands `link` to the page: a "tarn:open-address" event on the window with the
// link's text as its detail.
std::string open_address_script(const AppLink& link);

}  // namespace tarn
