/*
 * Converts token sets between memory, the JSON text kept in the credential store, and
 * token-endpoint answers. Stored text is read strictly through from_members, where a member of the
 * wrong type rejects the whole set. Endpoint answers are read leniently: only access_token is
 * required, and optional members of the wrong type are dropped.
 */
#include "tokens.h"

#include <chrono>

namespace tarn {
namespace {

using nlohmann::json;

// A non-negative integer that fits u64; fractions and negative numbers are not.
std::optional<uint64_t> as_unsigned(const json& value) {
  // Unsigned and signed JSON integers are told apart, so a negative signed value is refused.
  // Floating numbers are refused even when whole: 3600 gives 3600, while -1 and 3600.0 give
  // nullopt.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) return value.get<uint64_t>();
  return std::nullopt;
}

// The member `name` of an object, or null when it has none or is no object.
const json* member(const json& value, const char* name) {
  // The returned pointer points into `value` and is valid only while `value` lives.
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

std::optional<Tokens> from_members(const json* access, const json* refresh, const json* expires) {
  if (access == nullptr || !access->is_string()) return std::nullopt;
  Tokens tokens{access->get<std::string>(), std::nullopt, std::nullopt};
  // A null or absent refresh_token or expires_at means none. Any other wrong type, such as a
  // refresh_token of 5, discards the whole set.
  if (refresh != nullptr && !refresh->is_null()) {
    if (!refresh->is_string()) return std::nullopt;
    tokens.refresh_token = refresh->get<std::string>();
  }
  if (expires != nullptr && !expires->is_null()) {
    tokens.expires_at = as_unsigned(*expires);
    if (!tokens.expires_at) return std::nullopt;
  }
  return tokens;
}

}  // namespace

std::string stored_form(const Tokens& tokens) {
  nlohmann::ordered_json object;
  object["access_token"] = tokens.access_token;
  object["refresh_token"] =
      tokens.refresh_token ? nlohmann::ordered_json(*tokens.refresh_token) : nullptr;
  object["expires_at"] = tokens.expires_at ? nlohmann::ordered_json(*tokens.expires_at) : nullptr;
  return object.dump();
}

std::optional<Tokens> parse_stored_form(const std::string& text) {
  // With exceptions off, unparsable text yields a discarded value. That value is neither object
  // nor array, so it falls through to nullopt.
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_object()) {
    return from_members(member(value, "access_token"), member(value, "refresh_token"),
                        member(value, "expires_at"));
  }
  if (value.is_array() && value.size() == 3) {
    return from_members(&value[0], &value[1], &value[2]);
  }
  return std::nullopt;
}

Result<Tokens> tokens_from_response(const json& answer, uint64_t now) {
  const json* access = member(answer, "access_token");
  if (access == nullptr || !access->is_string()) return error("Risposta senza access_token.");
  Tokens tokens{access->get<std::string>(), std::nullopt, std::nullopt};
  if (const json* refresh = member(answer, "refresh_token"); refresh && refresh->is_string()) {
    tokens.refresh_token = refresh->get<std::string>();
  }
  if (const json* expires_in = member(answer, "expires_in")) {
    // A non-integer or negative expires_in leaves no expiry. Received at now 1000 with expires_in
    // 3600, expires_at is 4600.
    if (auto seconds = as_unsigned(*expires_in)) tokens.expires_at = now + *seconds;
  }
  return tokens;
}

uint64_t system_now() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

}  // namespace tarn
