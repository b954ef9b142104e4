/*
 * Validates, classifies and repairs UTF-8 by walking the text one sequence at a time through
 * decode_one, which every public function here shares.
 */
#include "utf8.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace tarn {
namespace {

struct Decoded {
  char32_t code_point;
  size_t length;
};

// Decodes one well-formed UTF-8 sequence at the start of `text` (no overlongs, no surrogates).
std::optional<Decoded> decode_one(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  // Callers pass non-empty text. The lead byte alone fixes the length. Continuation bytes 0x80 to
  // 0xBF and lead bytes from 0xF8 up are refused as leads.
  if (lead < 0x80) return Decoded{lead, 1};
  size_t length;
  char32_t cp;
  char32_t min;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past U+10FFFF. For example, C0 80 decodes to 0,
  // which is below the minimum 0x80; ED A0 80 decodes to the surrogate 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, length};
}

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    auto decoded = decode_one(text);
    if (!decoded) return false;
    text.remove_prefix(decoded->length);
  }
  return true;
}

bool is_all_unicode_white_space(std::string_view text) {
  while (!text.empty()) {
    auto decoded = decode_one(text);
    if (!decoded || !is_white_space(decoded->code_point)) return false;
    text.remove_prefix(decoded->length);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    if (auto decoded = decode_one(bytes)) {
      out.append(bytes.substr(0, decoded->length));
      bytes.remove_prefix(decoded->length);
    } else {
      out.append("\xEF\xBF\xBD");
      // Only one byte is dropped per failure, so a truncated sequence E2 82 becomes two
      // replacement characters.
      bytes.remove_prefix(1);
    }
  }
  return out;
}

std::string printable(std::string_view text, size_t limit) {
  std::string valid = utf8_lossy(text);
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < valid.size(); ++i) {
    auto byte = static_cast<unsigned char>(valid[i]);
    bool starts_character = (byte & 0xC0) != 0x80;
    // The limit is checked as each character starts. With limit 2, abc gives ab… while ab stays
    // ab.
    if (starts_character && characters++ == limit) return out + "…";
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else if (byte == 0xC2 && i + 1 < valid.size() &&
               static_cast<unsigned char>(valid[i + 1]) < 0xA0) {
      // A C1 control character (U+0080 to U+009F).
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(valid[++i]));
      out += escaped;
    } else {
      out += valid[i];
    }
  }
  return out;
}

}  // namespace tarn
