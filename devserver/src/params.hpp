// Typed reading of a request body with Outline's validation answers: a wrong or missing value
// is a 400 validation_error whose message is "<name>: <reason>", as its schema checks give.
#pragma once

#include "http_types.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

class Params {
 public:
  Params() : body_(Json::object()) {}
  explicit Params(Json body) : body_(std::move(body)) {}
  // A request body that must be a JSON object: 400 invalid_request when it is not JSON, a
  // validation_error when it is JSON of another type.
  static Params from_json(const std::string& text);

  const Json& body() const { return body_; }
  bool has(std::string_view name) const;           // present, even as null
  bool is_null(std::string_view name) const;       // present and null

  std::optional<std::string> string(std::string_view name) const;  // absent or null: nullopt
  std::string required_string(std::string_view name) const;
  std::optional<bool> boolean(std::string_view name) const;
  std::optional<std::int64_t> integer(std::string_view name, std::int64_t min, std::int64_t max) const;
  const Json* array(std::string_view name) const;  // absent or null: nullptr
  std::optional<std::string> uuid(std::string_view name) const;
  std::string required_uuid(std::string_view name) const;
  // A UUID, a urlId or a "slug-urlId" path, as document and collection lookups accept.
  std::string required_id(std::string_view name) const;
  std::optional<std::string> one_of(std::string_view name, std::initializer_list<std::string_view> allowed) const;
  std::optional<std::string> hex_color(std::string_view name) const;  // "#rgb" or "#rrggbb"
  std::optional<std::string> max_length(std::string_view name, std::size_t limit, const std::string& message) const;

 private:
  const Json* find(std::string_view name) const;
  Json body_;
};

// The zod name of a JSON value's type: "string", "number", "boolean", "object", "array", "null".
std::string json_type_name(const Json& value);

}  // namespace devserver
