/*
 * Tests two mappings used by the host's web view. decide_navigation sorts a URI by its scheme into
 * loading in the window, opening externally or refusing. asset_resource_path and
 * asset_content_type turn a request on the app's own host into a resource path and a MIME type.
 */
#include <gtest/gtest.h>

#include "asset_routes.h"
#include "navigation_policy.h"

namespace tarn {
namespace {

TEST(Navigation, OnlyOurSchemeLoadsInTheWindow) {
  // The scheme is matched without regard to case. http, https and mailto open outside the window.
  // The lone tarn scheme is refused, unlike tarn-app, and so are an empty URI and one with no
  // scheme.
  struct Case {
    const char* uri;
    Navigation expected;
  } cases[] = {
      {"tarn-app://app/index.html", Navigation::load},
      {"TARN-APP://app/x", Navigation::load},
      {"https://outline.example.org/doc/x", Navigation::open_externally},
      {"http://127.0.0.1:3000/", Navigation::open_externally},
      {"mailto:someone@example.org", Navigation::open_externally},
      {"file:///etc/passwd", Navigation::refuse},
      {"javascript:alert(1)", Navigation::refuse},
      {"data:text/html,hi", Navigation::refuse},
      {"about:blank", Navigation::refuse},
      {"tarn://note/abc", Navigation::refuse},
      {"", Navigation::refuse},
      {"no-scheme", Navigation::refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_navigation(c.uri), c.expected) << c.uri;
}

TEST(AssetRoutes, MapsOurHostIntoTheResourceTree) {
  EXPECT_EQ(asset_resource_path("app", "/index.html"), "/com/quillmoor/tarn/app/index.html");
  // An empty path and a lone slash both serve index.html.
  EXPECT_EQ(asset_resource_path("app", "/"), "/com/quillmoor/tarn/app/index.html");
  EXPECT_EQ(asset_resource_path("app", ""), "/com/quillmoor/tarn/app/index.html");
  EXPECT_EQ(asset_resource_path("app", "/fonts/a.woff2"), "/com/quillmoor/tarn/app/fonts/a.woff2");
  // A host other than app, a .. segment and a doubled leading slash all give nullopt, so none of
  // them resolves to a resource.
  EXPECT_EQ(asset_resource_path("other", "/index.html"), std::nullopt);
  EXPECT_EQ(asset_resource_path("app", "/../secret"), std::nullopt);
  EXPECT_EQ(asset_resource_path("app", "//x"), std::nullopt);
}

TEST(AssetRoutes, NamesContentTypesByExtension) {
  EXPECT_EQ(asset_content_type("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(asset_content_type("/tarn.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(asset_content_type("/tarn.css"), "text/css; charset=utf-8");
  EXPECT_EQ(asset_content_type("/fonts/x.woff2"), "font/woff2");
  EXPECT_EQ(asset_content_type("/favicon.ico"), "image/vnd.microsoft.icon");
  // A path with no extension falls back to a generic binary type.
  EXPECT_EQ(asset_content_type("/blob"), "application/octet-stream");
}

}  // namespace
}  // namespace tarn
