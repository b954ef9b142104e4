#include "page_script.h"

#include <nlohmann/json.hpp>

namespace tarn {

std::string page_config_json(const Config& config) {
  nlohmann::ordered_json object;
  object["outlineUrl"] = config.outline_url;
  object["richApiUrl"] = config.rich_api_url;
  object["todoDocId"] = config.doc_id;
  // Invalid UTF-8 cannot reach here (such values count as not set), but never fail on it.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string initialization_script(const Config& config) {
  std::string script = "window.__TARN_CONFIG__ = ";
  script += page_config_json(config);
  script += ";";
  script += error_forwarding_script;
  return script;
}

}  // namespace tarn
