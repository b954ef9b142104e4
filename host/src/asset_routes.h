// Maps addresses of our scheme to the embedded assets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr std::string_view asset_resource_prefix = "/com/quillmoor/tarn/app";

// The resource path of an asset addressed as tarn-app://app/<path>; nullopt for another host, or a
// path that tries to leave the asset tree.
std::optional<std::string> asset_resource_path(std::string_view host, std::string_view path);

// The Content-Type of an asset, from its file name.
std::string asset_content_type(std::string_view path);

}  // namespace tarn
