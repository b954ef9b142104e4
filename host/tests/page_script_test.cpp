/*
 * Checks the text the host gives the page. page_config_json renders three Config fields as compact
 * JSON in a fixed key order. initialization_script assigns that object to window.__TARN_CONFIG__
 * and then appends error_forwarding_script.
 */
#include "page_script.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(PageConfig, IsCompactJsonWithKeysInOrderAndNoClientId) {
  // The fields are outline URL, client id, doc id and rich API URL, in that order. The client id
  // must not reach the page, and the empty fourth field still appears as richApiUrl "".
  Config config{"https://o.test", "secret-client", "todo-Xy12Ab34Cd", ""};
  EXPECT_EQ(page_config_json(config),
            R"({"outlineUrl":"https://o.test","richApiUrl":"","todoDocId":"todo-Xy12Ab34Cd"})");
}

TEST(PageConfig, EscapesTextAsJson) {
  Config config{"a\"b</script>", "", "\xC3\xA8\n", ""};
  EXPECT_EQ(page_config_json(config),
            "{\"outlineUrl\":\"a\\\"b</script>\",\"richApiUrl\":\"\",\"todoDocId\":\"\xC3\xA8\\n\"}");
}

TEST(InitializationScript, DefinesTheConfigThenRunsErrorForwarding) {
  Config config{"u", "c", "d", "r"};
  std::string script = initialization_script(config);
  std::string prefix = R"(window.__TARN_CONFIG__ = {"outlineUrl":"u","richApiUrl":"r","todoDocId":"d"};)";
  EXPECT_EQ(script.substr(0, prefix.size()), prefix);
  // The rest of the script must equal the forwarding script exactly, so nothing may come between
  // the assignment and it.
  EXPECT_EQ(script.substr(prefix.size()), error_forwarding_script);
  EXPECT_NE(error_forwarding_script.find("tarn_log"), std::string_view::npos);
}

}  // namespace
}  // namespace tarn
