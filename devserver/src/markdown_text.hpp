// Text helpers that follow JavaScript's rules, since Outline's parser and serializer are
// JavaScript: what `\s` and `trim()` take for white space, and string lengths in UTF-16 units.
#pragma once

#include <cstddef>
#include <string_view>

namespace devserver::markdown {

// Bytes of the white space character starting at `i` (0 when there is none).
std::size_t js_space_at(std::string_view s, std::size_t i);

// Bytes of the white space character ending just before `end` (0 when there is none).
std::size_t js_space_before(std::string_view s, std::size_t end);

std::string_view js_trim_start(std::string_view s);
std::string_view js_trim_end(std::string_view s);
std::string_view js_trim(std::string_view s);

// The length JavaScript gives a UTF-8 string: code points, those above U+FFFF counted twice.
std::size_t utf16_length(std::string_view s);

}  // namespace devserver::markdown
