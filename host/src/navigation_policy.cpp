/*
 * Classifies a URI by its scheme alone, compared case-insensitively, into load, open externally or
 * refuse.
 */
#include "navigation_policy.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tarn {

Navigation decide_navigation(std::string_view uri) {
  size_t colon = uri.find(':');
  // A URI without a colon, or beginning with one, has no scheme.
  if (colon == std::string_view::npos || colon == 0) return Navigation::refuse;
  std::string scheme(uri.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme == app_scheme) return Navigation::load;
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return Navigation::open_externally;
  return Navigation::refuse;
}

}  // namespace tarn
