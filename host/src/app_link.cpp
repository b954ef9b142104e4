#include "app_link.h"

#include <nlohmann/json.hpp>

namespace tarn {
namespace {

constexpr std::string_view note_path = "note/";
constexpr std::string_view collection_path = "collection/";

bool is_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

std::string_view trimmed(std::string_view text) {
  // Only these six ASCII white-space characters are trimmed; any other byte at either end stays
  // and makes the scheme check fail.
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// What follows the scheme and host: "note/…" after "tarn://", or after the first "/" that ends the
// host of an http or https address.
std::optional<std::string_view> path_of(std::string_view address) {
  if (address.starts_with("tarn://")) return address.substr(7);
  std::string_view rest;
  if (address.starts_with("https://")) {
    rest = address.substr(8);
  } else if (address.starts_with("http://")) {
    rest = address.substr(7);
  } else {
    return std::nullopt;
  }
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return rest.substr(slash + 1);
}

std::optional<std::string> id_after(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix)) return std::nullopt;
  path.remove_prefix(prefix.size());
  // The id stops at the first character outside the id set, so "note/abc?x" yields "abc". An empty
  // run, as in "note/?x", is refused, which keeps AppLink::id non-empty.
  size_t length = 0;
  while (length < path.size() && is_id_character(path[length])) ++length;
  if (length == 0) return std::nullopt;
  return std::string(path.substr(0, length));
}

}  // namespace

std::string AppLink::text() const {
  return std::string("tarn://") + (kind == Kind::note ? "note/" : "collection/") + id;
}

std::optional<AppLink> parse_app_link(std::string_view address) {
  std::optional<std::string_view> path = path_of(trimmed(address));
  if (!path) return std::nullopt;
  if (auto id = id_after(*path, note_path)) return AppLink{AppLink::Kind::note, *id};
  if (auto id = id_after(*path, collection_path)) return AppLink{AppLink::Kind::collection, *id};
  return std::nullopt;
}

std::string open_address_script(const AppLink& link) {
  // The id holds only letters, digits, "_" and "-", and JSON text is a valid script literal.
  return "window.dispatchEvent(new CustomEvent('tarn:open-address', { detail: " +
         nlohmann::json(link.text()).dump() + " }));";
}

}  // namespace tarn
