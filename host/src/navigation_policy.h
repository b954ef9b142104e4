// Where the window may go: only our own scheme loads in it; web and mail addresses open in the
// system browser; everything else is refused.
#pragma once

#include <string_view>

namespace tarn {

inline constexpr std::string_view app_scheme = "tarn-app";
inline constexpr std::string_view app_host = "app";
inline constexpr std::string_view app_start_uri = "tarn-app://app/index.html";

enum class Navigation { load, open_externally, refuse };

Navigation decide_navigation(std::string_view uri);

}  // namespace tarn
