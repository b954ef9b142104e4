/*
 * Percent-encodes single fields and ordered pair lists, and decodes query strings into pairs. The
 * byte-level work goes to form_urlencoded, and decoded names and values are repaired into valid
 * UTF-8.
 */
#include "form_encoding.h"

#include "form_urlencoded.h"
#include "utf8.h"

namespace tarn {

std::string form_encode(std::string_view text) { return form_urlencoded::encode(text); }

std::string form_encode(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    out += form_encode(name);
    out.push_back('=');
    out += form_encode(value);
  }
  return out;
}

FormPairs form_decode(std::string_view query) {
  FormPairs pairs;
  for (auto& [name, value] : form_urlencoded::decode(query)) {
    pairs.emplace_back(utf8_lossy(name), utf8_lossy(value));
  }
  return pairs;
}

}  // namespace tarn
