// Short-lived signed grants for file transfers that carry no Authorization header: the `sig` of
// an upload form, and the address attachments.redirect sends a browser to. A grant is
// base64url(JSON claims) "." hex(HMAC-SHA256 of that text) with a key made at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

struct SignedGrant {
  std::string purpose;  // "upload" or "download"
  std::string key;      // storage key of the attachment
  std::int64_t expires_at_ms = 0;
};

class GrantSigner {
 public:
  GrantSigner();  // random key
  explicit GrantSigner(std::string key) : key_(std::move(key)) {}

  std::string sign(const SignedGrant& grant) const;
  // The grant when the signature is valid, the purpose matches and it has not expired.
  std::optional<SignedGrant> verify(std::string_view token, std::string_view purpose, std::int64_t now_ms) const;

 private:
  std::string key_;
};

}  // namespace devserver
