// Form-encoded text as the host reads a sign-in redirect's query and the devserver reads request
// bodies and queries. Every name and value the host gets is valid UTF-8, and what is read, written
// again and read back is unchanged.
#include <cstdint>
#include <string>

#include "form_encoding.h"
#include "form_urlencoded.h"
#include "fuzz_check.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  for (const auto& [name, value] : tarn::form_decode(text)) {
    FUZZ_CHECK(tarn::is_valid_utf8(name) && tarn::is_valid_utf8(value));
  }

  const tarn::form_urlencoded::Pairs pairs = tarn::form_urlencoded::decode(text);
  tarn::FormPairs written_pairs(pairs.begin(), pairs.end());
  const std::string written = tarn::form_encode(written_pairs);
  FUZZ_CHECK(tarn::form_urlencoded::decode(written) == pairs);

  const std::string component = tarn::form_urlencoded::encode(text);
  FUZZ_CHECK(component.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-._+%") ==
             std::string::npos);
  FUZZ_CHECK(tarn::form_urlencoded::decode_component(component) == text);
  return 0;
}
