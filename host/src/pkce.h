// PKCE (RFC 7636, S256) and the random values of a sign-in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

// The unreserved characters of RFC 3986.
inline constexpr std::string_view random_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

// `length` characters drawn independently and uniformly from random_alphabet with the
// operating system's cryptographically secure generator (OpenSSL RAND_bytes).
std::string random_string(size_t length);

// The S256 code challenge: SHA-256 of the verifier, unpadded base64url; always 43 characters.
std::string challenge_for(std::string_view verifier);

}  // namespace tarn
