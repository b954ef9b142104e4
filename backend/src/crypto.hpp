// The few cryptographic pieces the backend needs, all from OpenSSL's libcrypto.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace backend::crypto {

// `byte_count` bytes from the system's secure generator, as unpadded base64url.
std::string random_token(std::size_t byte_count);
// Lower-case hex of SHA-256: keys under which tokens and tickets are kept, never the secrets.
std::string sha256_hex(std::string_view data);
// Comparison whose duration does not depend on where the inputs differ.
bool constant_time_equal(std::string_view a, std::string_view b);

// HMAC-SHA256 fed piece by piece, so a large signed body never has to be held whole.
class Hmac {
 public:
  explicit Hmac(std::string_view key);
  ~Hmac();
  Hmac(Hmac&&) noexcept;
  Hmac& operator=(Hmac&&) noexcept;
  void update(std::string_view data);
  // Lower-case hex of the digest; the object is spent afterwards.
  std::string final_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string hmac_sha256_hex(std::string_view key, std::string_view message);

}  // namespace backend::crypto
