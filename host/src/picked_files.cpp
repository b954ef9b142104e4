/*
 * Hands the page opaque references for chosen files: remember checks that the path is a regular
 * file, reads its size and GIO's media type, and maps a fresh random reference to the path under a
 * mutex; path_of maps the reference back.
 */
#include "picked_files.h"

#include <gio/gio.h>

#include <filesystem>
#include <system_error>

#include "pkce.h"

namespace tarn {
namespace {

// The media type GIO guesses from the name and the first bytes; empty when it cannot tell.
std::string guessed_type(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                      G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  std::string type;
  if (info != nullptr) {
    const char* content_type = g_file_info_get_content_type(info);
    gchar* mime = content_type ? g_content_type_get_mime_type(content_type) : nullptr;
    // A generic binary type counts as no answer, so the page gets an empty type instead.
    if (mime != nullptr && std::string(mime) != "application/octet-stream") type = mime;
    g_free(mime);
    g_object_unref(info);
  }
  g_object_unref(file);
  return type;
}

}  // namespace

std::optional<PickedFile> PickedFiles::remember(const std::string& path) {
  std::error_code failure;
  if (!std::filesystem::is_regular_file(path, failure)) return std::nullopt;
  auto size = std::filesystem::file_size(path, failure);
  if (failure) return std::nullopt;
  // Each call draws a new 24-character reference, so choosing one file twice yields two
  // references, both kept.
  PickedFile picked{"picked:" + random_string(24), std::filesystem::path(path).filename().string(),
                    guessed_type(path), size};
  std::lock_guard guard(lock_);
  paths_[picked.uri] = path;
  return picked;
}

std::optional<std::string> PickedFiles::path_of(const std::string& uri) const {
  std::lock_guard guard(lock_);
  auto found = paths_.find(uri);
  if (found == paths_.end()) return std::nullopt;
  return found->second;
}

}  // namespace tarn
