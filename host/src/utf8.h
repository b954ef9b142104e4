// Small UTF-8 helpers for environment values and bytes read from sockets.
#pragma once

#include <string>
#include <string_view>

namespace tarn {

bool is_valid_utf8(std::string_view text);

// True when every code point of valid UTF-8 text has the Unicode White_Space property
// (also for the empty text).
bool is_all_unicode_white_space(std::string_view text);

// Decodes bytes as UTF-8, replacing each invalid sequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` made safe to write on a terminal: invalid UTF-8 replaced, control characters escaped,
// and cut short after `limit` characters.
std::string printable(std::string_view text, size_t limit = 200);

}  // namespace tarn
