// Request body and query formats: application/x-www-form-urlencoded and multipart/form-data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver::form {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Form encoding and decoding (common/src/form_urlencoded.h): a "%" that starts no escape stands
// for itself.
std::string percent_decode(std::string_view text, bool plus_is_space);
// Letters, digits and "*-._" as they are, space as "+", every other byte %XX.
std::string encode(std::string_view text);
Pairs parse_urlencoded(std::string_view text);
// The last value given for `name` (later duplicates win), if any.
std::optional<std::string> last_value(const Pairs& pairs, std::string_view name);

struct Part {
  std::string name;
  std::optional<std::string> filename;
  std::string content_type;
  std::string body;
};

// The boundary parameter of a multipart/form-data content type.
std::optional<std::string> multipart_boundary(std::string_view content_type);
// The parts of a multipart body; nullopt when the body is not well formed.
std::optional<std::vector<Part>> parse_multipart(std::string_view body, std::string_view boundary);

// The value of cookie `name` in a Cookie header ("a=1; b=2").
std::optional<std::string> cookie_value(std::string_view header, std::string_view name);

// Lower-cased media type without parameters: "application/json; charset=utf-8" -> "application/json".
std::string media_type(std::string_view content_type);

}  // namespace devserver::form
