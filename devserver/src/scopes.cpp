/*
 * Splits a scope string on whitespace into items, checks each item's form, and decides whether
 * granted items allow an API method "ns.name". Items are "*", a bare level, a namespaced level
 * "ns:level", or a route "/api/ns.name" where either part may be "*". can_access returns on the
 * first item that allows the method, so the order of items does not change the answer.
 */
#include "scopes.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace devserver::scopes {

namespace {

bool is_word(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool is_level(std::string_view s) { return s == "read" || s == "write" || s == "create"; }

// "read" covers the methods that only look; "create" only creations; "write" everything.
bool level_allows(std::string_view level, std::string_view method_name) {
  // A read level allows these method names in any namespace, since only the part after the dot is
  // compared.
  static constexpr std::array<std::string_view, 11> kReadMethods = {
      "config", "list", "info", "search", "documents", "drafts", "viewed", "export", "redirect", "memberships",
      "group_memberships"};
  if (level == "write") return true;
  // "create" allows a method only when its name is exactly "create", such as "documents.create".
  if (level == "create") return method_name == "create";
  if (level == "read") return std::find(kReadMethods.begin(), kReadMethods.end(), method_name) != kReadMethods.end();
  return false;
}

struct Route {
  std::string_view ns;
  std::string_view name;
};

Route route_of(std::string_view method) {
  const std::size_t dot = method.find('.');
  // A method without a dot becomes a namespace with an empty name, which no read method or route
  // name matches except "*".
  if (dot == std::string_view::npos) return {method, {}};
  return {method.substr(0, dot), method.substr(dot + 1)};
}

}  // namespace

std::vector<std::string> split(std::string_view scope) {
  std::vector<std::string> items;
  std::size_t i = 0;
  while (i < scope.size()) {
    while (i < scope.size() && std::isspace(static_cast<unsigned char>(scope[i]))) ++i;
    std::size_t j = i;
    while (j < scope.size() && !std::isspace(static_cast<unsigned char>(scope[j]))) ++j;
    if (j > i) items.emplace_back(scope.substr(i, j - i));
    i = j;
  }
  return items;
}

bool is_valid_item(std::string_view item) {
  if (item == "*" || is_level(item)) return true;
  if (item.rfind("/api/", 0) == 0) {
    const Route r = route_of(item.substr(5));
    if (r.name.empty() && item.find('.') == std::string_view::npos) return false;
    return (r.ns == "*" || is_word(r.ns)) && (r.name == "*" || is_word(r.name));
  }
  const std::size_t colon = item.find(':');
  if (colon == std::string_view::npos) return false;
  // "documents:read" is valid. "documents:" and "documents:delete" fail the level check.
  return is_word(item.substr(0, colon)) && is_level(item.substr(colon + 1));
}

bool valid_for_oauth(std::string_view scope) {
  const auto items = split(scope);
  return std::all_of(items.begin(), items.end(), [](const std::string& item) {
    return is_valid_item(item) && item != "*" && item != "/api/*.*";
  });
}

// Items are not validated here. An unknown bare item reaches level_allows, which returns false for
// it.
bool can_access(const std::vector<std::string>& granted, std::string_view method) {
  const Route wanted = route_of(method);
  for (const std::string& item : granted) {
    if (item == "*") return true;
    if (item.rfind("/api/", 0) == 0) {
      const Route r = route_of(std::string_view(item).substr(5));
      if ((r.ns == "*" || r.ns == wanted.ns) && (r.name == "*" || r.name == wanted.name)) return true;
      continue;
    }
    const std::size_t colon = item.find(':');
    if (colon != std::string::npos) {
      // A namespaced level needs an exact namespace: "documents:read" allows "documents.info" but
      // not "collections.info".
      if (std::string_view(item).substr(0, colon) == wanted.ns &&
          level_allows(std::string_view(item).substr(colon + 1), wanted.name)) {
        return true;
      }
      continue;
    }
    // A bare level covers every namespace. "read" allows "documents.info" but not
    // "documents.update".
    if (level_allows(item, wanted.name)) return true;
  }
  return false;
}

}  // namespace devserver::scopes
