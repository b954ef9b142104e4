// Hashing, signing and randomness, all from OpenSSL's libcrypto.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devserver::crypto {

// `count` bytes from the system's cryptographically secure generator.
std::string random_bytes(std::size_t count);
// Lower-case hex of `byte_count` random bytes (so twice as many characters).
std::string random_hex(std::size_t byte_count);
// `length` characters drawn uniformly from `alphabet` (rejection sampling, no modulo bias).
std::string random_string(std::size_t length, std::string_view alphabet);
std::string random_alnum(std::size_t length);
std::string uuid_v4();

std::string sha256_raw(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256_hex(std::string_view key, std::string_view message);

std::string to_hex(std::string_view raw);
// Unpadded base64url (RFC 4648 section 5).
std::string base64url(std::string_view raw);
std::optional<std::string> base64url_decode(std::string_view text);

// Comparison whose duration does not depend on where the inputs differ.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace devserver::crypto
