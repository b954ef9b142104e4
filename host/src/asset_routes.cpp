/*
 * Resolves addresses on the app's own host to resource paths under asset_resource_prefix and picks
 * a Content-Type from the file name's suffix. Any other host, and any path that could step out of
 * the asset tree, resolves to nothing.
 */
#include "asset_routes.h"

#include "navigation_policy.h"

namespace tarn {

std::optional<std::string> asset_resource_path(std::string_view host, std::string_view path) {
  if (host != app_host) return std::nullopt;
  // An empty path or "/" serves the index, giving "/com/quillmoor/tarn/app/index.html".
  if (path.empty() || path == "/") path = "/index.html";
  // Any "..", even inside a name like "a..b", and any "//" are refused outright rather than
  // normalized.
  if (path.front() != '/' || path.find("..") != std::string_view::npos ||
      path.find("//") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(asset_resource_prefix) + std::string(path);
}

std::string asset_content_type(std::string_view path) {
  struct Type {
    std::string_view extension, content_type;
  };
  static constexpr Type types[] = {
      {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},           {".svg", "image/svg+xml"},
      {".png", "image/png"},                   {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},                {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},   {".map", "application/json"}};
  // Suffixes are matched case-sensitively, so "LOGO.PNG" falls through to
  // application/octet-stream.
  for (const auto& type : types) {
    if (path.ends_with(type.extension)) return std::string(type.content_type);
  }
  return "application/octet-stream";
}

}  // namespace tarn
