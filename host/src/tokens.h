// The OAuth token set, its stored form in the credential store, and its reading rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "result.h"

namespace tarn {

struct Tokens {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<uint64_t> expires_at;  // whole seconds since the Unix epoch

  bool operator==(const Tokens&) const = default;
};

// Compact JSON with access_token, refresh_token, expires_at in that order; absent values as null.
std::string stored_form(const Tokens& tokens);

// Reads the stored form (an object, or an array of the three values in field order).
// nullopt when the text is unreadable.
std::optional<Tokens> parse_stored_form(const std::string& text);

// Builds a token set from a decoded token-endpoint answer received at `now`.
Result<Tokens> tokens_from_response(const nlohmann::json& answer, uint64_t now);

// Seconds since the Unix epoch from the system clock; 0 when the clock is before the epoch.
uint64_t system_now();

}  // namespace tarn
