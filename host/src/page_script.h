// The script the host injects at the start of every document load: the page's configuration
// object and the error-forwarding script.
#pragma once

#include <string>
#include <string_view>

#include "config.h"

namespace tarn {

// Reports page errors to the host through tarn_log (host/src/error_forwarding.js).
extern const std::string_view error_forwarding_script;

// {"outlineUrl":…,"richApiUrl":…,"todoDocId":…}: compact, keys in this order; no client id.
std::string page_config_json(const Config& config);

// "window.__TARN_CONFIG__ = " + the configuration JSON + ";" + the error-forwarding script.
std::string initialization_script(const Config& config);

}  // namespace tarn
