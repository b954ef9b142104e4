// One request as the sign-in listener reads it: at most one buffer of bytes from whatever
// connected to 127.0.0.1:53682, decoded as UTF-8 with invalid bytes replaced.
#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>

#include "fuzz_check.h"
#include "loopback_listener.h"
#include "utf8.h"

namespace {
constexpr std::string_view expected_state = "st4te-0123456789abcdefXYZ";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), std::min(size, tarn::request_buffer_size));
  const std::string text = tarn::utf8_lossy(bytes);
  FUZZ_CHECK(tarn::is_valid_utf8(text));

  const tarn::RequestMeaning meaning = tarn::interpret_request(text, expected_state);
  if (const auto* redirect = std::get_if<tarn::Redirect>(&meaning)) {
    // Whatever the redirect carried, what comes out is text the host can pass on as it is.
    if (redirect->outcome) {
      FUZZ_CHECK(tarn::is_valid_utf8(*redirect->outcome));
      FUZZ_CHECK(text.find("/oauth") != std::string::npos);
    } else {
      FUZZ_CHECK(tarn::is_valid_utf8(redirect->outcome.error()));
    }
  }
  const std::string answer = tarn::listener_answer(text);
  FUZZ_CHECK(answer.ends_with(text));
  return 0;
}
