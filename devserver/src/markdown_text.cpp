/*
 * Implements JavaScript-style white space tests and trimming on UTF-8 text. Each candidate
 * character of up to three bytes is decoded and checked against the code points JavaScript's `\s`
 * matches, and trimming repeats that test from either end. Lengths count UTF-16 units from the
 * lead bytes alone.
 */
#include "markdown_text.hpp"

namespace devserver::markdown {

namespace {

// The code point of the (up to three byte) UTF-8 sequence `bytes`, or -1.
long decode(std::string_view bytes) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  if (bytes.size() == 1) return byte(0) < 0x80 ? byte(0) : -1;
  if (bytes.size() == 2 && (byte(0) & 0xE0) == 0xC0) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  if (bytes.size() == 3 && (byte(0) & 0xF0) == 0xE0) {
    return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  }
  return -1;
}

bool is_js_space(long c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::size_t js_space_at(std::string_view s, std::size_t i) {
  // Tries one, two, then three bytes. U+00A0 (C2 A0) fails as one byte and matches as two, and
  // U+3000 needs all three. No listed space lies above U+FFFF, so three bytes is enough.
  for (std::size_t n = 1; n <= 3 && i + n <= s.size(); ++n) {
    if (is_js_space(decode(s.substr(i, n)))) return n;
  }
  return 0;
}

std::size_t js_space_before(std::string_view s, std::size_t end) {
  for (std::size_t n = 1; n <= 3 && n <= end; ++n) {
    if (is_js_space(decode(s.substr(end - n, n)))) return n;
  }
  return 0;
}

std::string_view js_trim_start(std::string_view s) {
  std::size_t n;
  while ((n = js_space_at(s, 0)) != 0) s.remove_prefix(n);
  return s;
}

std::string_view js_trim_end(std::string_view s) {
  std::size_t n;
  while ((n = js_space_before(s, s.size())) != 0) s.remove_suffix(n);
  return s;
}

std::string_view js_trim(std::string_view s) { return js_trim_end(js_trim_start(s)); }

std::size_t utf16_length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    // Counts only lead bytes, and a lead of 0xF0 or above stands for a surrogate pair. So "é"
    // counts 1 and a four-byte emoji counts 2.
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

}  // namespace devserver::markdown
