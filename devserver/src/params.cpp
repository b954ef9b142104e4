/*
 * Reads typed fields from a JSON object request body and turns bad input into thrown ApiError
 * values from validation_error or invalid_request. Every accessor looks its key up through find.
 * The optional readers treat a missing key and an explicit null alike as an empty result. A value
 * of the wrong type throws a message that names the field and the received JSON type, for example
 * "title: Expected string, received number".
 */
#include "params.hpp"

#include "api_error.hpp"
#include "ids.hpp"

#include <regex>

namespace devserver {

// Integers and floats both report "number". Anything that passes none of the earlier tests is
// reported as "object".
std::string json_type_name(const Json& value) {
  if (value.is_string()) return "string";
  if (value.is_number()) return "number";
  if (value.is_boolean()) return "boolean";
  if (value.is_array()) return "array";
  if (value.is_null()) return "null";
  return "object";
}

namespace {
ApiError wrong_type(std::string_view name, std::string_view expected, const Json& got) {
  return validation_error(std::string(name) + ": Expected " + std::string(expected) + ", received " +
                          json_type_name(got));
}
}  // namespace

Params Params::from_json(const std::string& text) {
  // Parsing with exceptions disabled returns a discarded value on bad JSON, which is reported as
  // invalid_request.
  Json body = Json::parse(text, nullptr, false);
  if (body.is_discarded()) throw invalid_request("Request body is not valid JSON");
  if (!body.is_object()) throw validation_error("body: Expected object, received " + json_type_name(body));
  return Params(std::move(body));
}

const Json* Params::find(std::string_view name) const {
  const auto it = body_.find(std::string(name));
  return it == body_.end() ? nullptr : &*it;
}

bool Params::has(std::string_view name) const { return find(name) != nullptr; }

bool Params::is_null(std::string_view name) const {
  const Json* v = find(name);
  return v && v->is_null();
}

std::optional<std::string> Params::string(std::string_view name) const {
  const Json* v = find(name);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw wrong_type(name, "string", *v);
  return v->get<std::string>();
}

std::string Params::required_string(std::string_view name) const {
  const Json* v = find(name);
  // A null value is present, so it reaches wrong_type and reads "received null".
  if (!v) throw validation_error(std::string(name) + ": Required");
  if (!v->is_string()) throw wrong_type(name, "string", *v);
  return v->get<std::string>();
}

std::optional<bool> Params::boolean(std::string_view name) const {
  const Json* v = find(name);
  if (!v || v->is_null()) return std::nullopt;
  // Only the exact strings "true" and "false" are converted; any other string throws "Expected
  // boolean".
  if (v->is_string() && (*v == "true" || *v == "false")) return *v == "true";  // form-encoded bodies
  if (!v->is_boolean()) throw wrong_type(name, "boolean", *v);
  return v->get<bool>();
}

std::optional<std::int64_t> Params::integer(std::string_view name, std::int64_t min, std::int64_t max) const {
  const Json* v = find(name);
  if (!v || v->is_null()) return std::nullopt;
  std::int64_t n = 0;
  // A float such as 2.0 gets its own message. Strings, including "5", are reported as "Expected
  // number".
  if (v->is_number_integer()) {
    n = v->get<std::int64_t>();
  } else if (v->is_number_float()) {
    throw validation_error(std::string(name) + ": Expected integer, received float");
  } else {
    throw wrong_type(name, "number", *v);
  }
  // Both bounds are inclusive.
  if (n < min) {
    throw validation_error(std::string(name) + ": Number must be greater than or equal to " + std::to_string(min));
  }
  if (n > max) {
    throw validation_error(std::string(name) + ": Number must be less than or equal to " + std::to_string(max));
  }
  return n;
}

const Json* Params::array(std::string_view name) const {
  const Json* v = find(name);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_array()) throw wrong_type(name, "array", *v);
  return v;
}

std::optional<std::string> Params::uuid(std::string_view name) const {
  auto text = string(name);
  if (text && !ids::is_uuid(*text)) throw validation_error(std::string(name) + ": Invalid uuid");
  return text;
}

std::string Params::required_uuid(std::string_view name) const {
  // A present null passes has() but yields nullopt from uuid(), so it is reported as "Expected
  // string, received null".
  if (!has(name)) throw validation_error(std::string(name) + ": Required");
  auto text = uuid(name);
  if (!text) throw wrong_type(name, "string", *find(name));
  return *text;
}

std::string Params::required_id(std::string_view name) const {
  const std::string text = required_string(name);
  // Accepts either a UUID or any text for which ids::url_id_of finds an id.
  if (!ids::is_uuid(text) && !ids::url_id_of(text)) {
    throw validation_error(std::string(name) + ": Must be a valid UUID or slug");
  }
  return text;
}

std::optional<std::string> Params::one_of(std::string_view name, std::initializer_list<std::string_view> allowed) const {
  auto text = string(name);
  if (!text) return text;
  for (std::string_view option : allowed) {
    if (*text == option) return text;
  }
  std::string expected;
  // Builds the list of allowed values: {"a", "b"} gives "'a' | 'b'".
  for (std::string_view option : allowed) {
    expected += (expected.empty() ? "'" : " | '") + std::string(option) + "'";
  }
  throw validation_error(std::string(name) + ": Invalid enum value. Expected " + expected + ", received '" + *text +
                         "'");
}

std::optional<std::string> Params::hex_color(std::string_view name) const {
  // Compiled once. It matches exactly 3 or 6 hex digits after '#', so "#abcd" fails.
  static const std::regex hex("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$");
  auto color = string(name);
  if (color && !std::regex_match(*color, hex)) {
    throw validation_error(std::string(name) + ": Must be a hex value (please use format #FFFFFF)");
  }
  return color;
}

std::optional<std::string> Params::max_length(std::string_view name, std::size_t limit,
                                              const std::string& message) const {
  auto text = string(name);
  if (!text) return text;
  std::size_t characters = 0;
  for (unsigned char c : *text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (two bytes)
    // counts as one character.
    if ((c & 0xC0) != 0x80) ++characters;  // count code points, not bytes
  }
  if (characters > limit) throw validation_error(message);
  return text;
}

}  // namespace devserver
