// The loopback listener of a browser sign-in: waits for the authorisation server's redirect to
// http://127.0.0.1:53682/oauth and answers the browser.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "result.h"

namespace tarn {

struct LoopbackOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 53682;
  std::chrono::milliseconds wait_limit = std::chrono::seconds(180);
};

// The page the browser shows once the redirect has arrived, whatever it carried.
inline constexpr std::string_view completion_page =
    "<!doctype html><meta charset=\"utf-8\"><title>Tarn</title><body style=\"font-family:"
    "-apple-system,system-ui,sans-serif;background:#0C1514;color:#E8EFEE;display:flex;"
    "align-items:center;justify-content:center;height:100vh;margin:0\"><p>Accesso completato. "
    "Puoi chiudere questa finestra.</p>";

inline constexpr size_t request_buffer_size = 8192;

// One complete listener answer: "200 OK" with the HTML content type, length and Connection: close.
std::string listener_answer(std::string_view body);

// What one request read by the listener means.
struct StrayRequest {};             // not a redirect: answer "ok" and keep waiting
struct UnparsableRedirect {         // close without an answer and fail with the parser's text
  std::string description;
};
struct Redirect {                   // answer the completion page, then end with `outcome`
  Result<std::string> outcome;      // the authorisation code or the sign-in error text
};
using RequestMeaning = std::variant<StrayRequest, UnparsableRedirect, Redirect>;

// Reads the bytes of one request (at most request_buffer_size, lossily decoded as UTF-8).
RequestMeaning interpret_request(std::string_view bytes, std::string_view expected_state);

// Opens the listener, waits for a usable redirect and closes the listener again, whatever the
// outcome. Result: the authorisation code, or the error text of the failure.
Result<std::string> wait_for_code(std::string_view expected_state, const LoopbackOptions& options);

}  // namespace tarn
