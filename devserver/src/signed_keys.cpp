/*
 * Issues and checks the signed grants declared in the header. sign writes purpose, key and expiry
 * as compact JSON under the one-letter claims p, k and e, and verify reverses that after checking
 * the HMAC against this signer's own key.
 */
#include "signed_keys.hpp"

#include "crypto.hpp"

#include <nlohmann/json.hpp>

namespace devserver {

GrantSigner::GrantSigner() : key_(crypto::random_bytes(32)) {}

std::string GrantSigner::sign(const SignedGrant& grant) const {
  const nlohmann::json claims = {{"p", grant.purpose}, {"k", grant.key}, {"e", grant.expires_at_ms}};
  const std::string payload = crypto::base64url(claims.dump());
  return payload + "." + crypto::hmac_sha256_hex(key_, payload);
}

std::optional<SignedGrant> GrantSigner::verify(std::string_view token, std::string_view purpose,
                                               std::int64_t now_ms) const {
  const std::size_t dot = token.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view payload = token.substr(0, dot);
  // The HMAC is recomputed over the still-encoded payload and compared in constant time, so a
  // forged or truncated token is refused before any decoding or JSON parsing.
  if (!crypto::constant_time_equal(crypto::hmac_sha256_hex(key_, payload), token.substr(dot + 1))) return std::nullopt;
  const auto decoded = crypto::base64url_decode(payload);
  if (!decoded) return std::nullopt;
  const auto claims = nlohmann::json::parse(*decoded, nullptr, false);
  if (!claims.is_object() || !claims.contains("p") || !claims.contains("k") || !claims.contains("e")) {
    return std::nullopt;
  }
  SignedGrant grant{claims["p"].get<std::string>(), claims["k"].get<std::string>(), claims["e"].get<std::int64_t>()};
  // Expiry is exclusive: a grant whose expires_at_ms equals now_ms is already refused.
  if (grant.purpose != purpose || grant.expires_at_ms <= now_ms) return std::nullopt;
  return grant;
}

}  // namespace devserver
