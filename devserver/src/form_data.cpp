/*
 * Parses form-style request data: urlencoded text through the tarn::form_urlencoded functions,
 * Cookie headers, media types and multipart/form-data bodies. multipart_boundary reads the
 * boundary from the content type's parameters through header_parameters. parse_multipart then
 * walks the body from delimiter to delimiter, reading each part's headers and content. No state is
 * kept between calls; each function reads the views it is given and returns owned strings.
 */
#include "form_data.hpp"

#include "form_urlencoded.h"
#include "text_case.hpp"

#include <cctype>

namespace devserver::form {

namespace {

// Cast to unsigned char because isspace on a negative char is undefined; the result is a view into
// the same storage.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Parameters of a header value such as `form-data; name="file"; filename="a b.png"`.
Pairs header_parameters(std::string_view value) {
  // Parameters start after the first ';', so the leading value is skipped: `form-data;
  // name="file"; filename="a b.png"` gives ("name","file") and ("filename","a b.png").
  Pairs params;
  std::size_t i = value.find(';');
  // Also stops when the last ';' is the final character.
  while (i != std::string_view::npos && i < value.size()) {
    ++i;
    while (i < value.size() && value[i] == ' ') ++i;
    const std::size_t eq = value.find('=', i);
    // A segment without '=' ends parsing, so any parameters after it are lost.
    if (eq == std::string_view::npos) break;
    // Keys are lower-cased and values kept as written, so callers match lower-case names.
    std::string key = lower(trim(value.substr(i, eq - i)));
    std::string val;
    std::size_t j = eq + 1;
    // Quoted value: a backslash takes the next character literally, so "a\"b" gives a"b; a
    // backslash as the very last character is kept.
    if (j < value.size() && value[j] == '"') {
      ++j;
      while (j < value.size() && value[j] != '"') {
        if (value[j] == '\\' && j + 1 < value.size()) ++j;
        val += value[j++];
      }
      // Text between the closing quote and the next ';' is ignored; an unterminated quote leaves j
      // at the end, find gives npos and the loop ends.
      i = value.find(';', j);
    } else {
      // An unquoted value runs to the next ';' (or the end) and is trimmed.
      const std::size_t end = value.find(';', j);
      val = std::string(trim(value.substr(j, end == std::string_view::npos ? std::string_view::npos : end - j)));
      i = end;
    }
    params.emplace_back(std::move(key), std::move(val));
  }
  return params;
}

}  // namespace

std::string percent_decode(std::string_view text, bool plus_is_space) {
  return tarn::form_urlencoded::decode_component(text, plus_is_space);
}

std::string encode(std::string_view text) { return tarn::form_urlencoded::encode(text); }

Pairs parse_urlencoded(std::string_view text) { return tarn::form_urlencoded::decode(text); }

// Scans every pair so the last match wins; the name comparison is case-sensitive.
std::optional<std::string> last_value(const Pairs& pairs, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& [key, value] : pairs) {
    if (key == name) found = value;
  }
  return found;
}

// Unlike last_value, the first cookie whose trimmed name equals `name` wins; the value is neither
// unquoted nor decoded. For "a=1; b=2" and "b" the result is "2". Pairs without '=' are skipped.
std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t semi = header.find(';');
    const std::string_view pair = trim(header.substr(0, semi));
    // After the last pair nothing is left, so the loop ends.
    header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && trim(pair.substr(0, eq)) == name) return std::string(trim(pair.substr(eq + 1)));
  }
  return std::nullopt;
}

std::string media_type(std::string_view content_type) {
  const std::size_t semi = content_type.find(';');
  // Without a ';', substr(0, npos) takes the whole value.
  return lower(trim(content_type.substr(0, semi)));
}

std::optional<std::string> multipart_boundary(std::string_view content_type) {
  // Other multipart subtypes give nullopt, as does any non-multipart type.
  if (media_type(content_type) != "multipart/form-data") return std::nullopt;
  auto boundary = last_value(header_parameters(content_type), "boundary");
  // The last boundary parameter wins; an empty one or one over 200 characters is refused.
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  return boundary;
}

std::optional<std::vector<Part>> parse_multipart(std::string_view body, std::string_view boundary) {
  const std::string dash = "--" + std::string(boundary);
  std::size_t pos = body.find(dash);
  if (pos == std::string_view::npos) return std::nullopt;
  // A delimiter must open the body or follow CRLF. For "x--B" with boundary "B", pos is 1, so the
  // body is refused.
  if (pos != 0 && (pos < 2 || body.substr(pos - 2, 2) != "\r\n")) return std::nullopt;  // a preamble ends with CRLF
  pos += dash.size();
  std::vector<Part> parts;
  for (;;) {
    // "--" right after a delimiter closes the body and anything after it is ignored. If the first
    // delimiter is already the closing one, the result is an empty list, not nullopt.
    if (body.substr(pos, 2) == "--") return parts;  // closing delimiter
    // Anything but CRLF after a delimiter, including trailing spaces, makes the whole body
    // invalid.
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    const std::size_t header_end = body.find("\r\n\r\n", pos);
    if (header_end == std::string_view::npos) return std::nullopt;
    Part part;
    std::size_t line_start = pos;
    // Lines without ':' and headers other than the two below are ignored. A repeated header
    // overwrites the earlier one.
    while (line_start < header_end) {
      std::size_t line_end = body.find("\r\n", line_start);
      // Clamped so the last header line stops at the blank line.
      if (line_end == std::string_view::npos || line_end > header_end) line_end = header_end;
      const std::string_view line = body.substr(line_start, line_end - line_start);
      const std::size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (name == "content-disposition") {
          const Pairs params = header_parameters(value);
          // A missing name becomes "". filename stays nullopt unless the parameter is present, so
          // filename="" gives an empty string rather than nullopt.
          part.name = last_value(params, "name").value_or("");
          part.filename = last_value(params, "filename");
        } else if (name == "content-type") {
          part.content_type = std::string(value);
        }
      }
      // For the last line, line_end equals header_end, so this steps past it and ends the loop.
      line_start = line_end + 2;
    }
    const std::size_t content_start = header_end + 4;
    // The CRLF before the next delimiter belongs to the delimiter, not the content. The first
    // "\r\n--boundary" after the headers ends the part, wherever it appears.
    const std::size_t next = body.find("\r\n" + dash, content_start);
    if (next == std::string_view::npos) return std::nullopt;
    part.body = std::string(body.substr(content_start, next - content_start));
    parts.push_back(std::move(part));
    // Leaves pos just after the delimiter, where the loop checks for "--" or CRLF.
    pos = next + 2 + dash.size();
  }
}

}  // namespace devserver::form
