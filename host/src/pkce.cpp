/*
 * Supplies the random strings and S256 challenge of a sign-in: random_string draws from
 * random_alphabet with OpenSSL's generator, and challenge_for hashes a verifier with SHA-256 and
 * encodes the digest as unpadded base64url.
 */
#include "pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

namespace tarn {
namespace {

std::string base64url_unpadded(const unsigned char* data, size_t size) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  // Each three bytes become four characters; a tail of one byte gives two and a tail of two bytes
  // gives three, with no padding, so a 32-byte digest gives 40 + 3 = 43 characters.
  for (; i + 3 <= size; i += 3) {
    unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    for (int shift : {18, 12, 6, 0}) out.push_back(alphabet[(v >> shift) & 0x3F]);
  }
  if (size - i == 1) {
    unsigned v = data[i] << 16;
    for (int shift : {18, 12}) out.push_back(alphabet[(v >> shift) & 0x3F]);
  } else if (size - i == 2) {
    unsigned v = (data[i] << 16) | (data[i + 1] << 8);
    for (int shift : {18, 12, 6}) out.push_back(alphabet[(v >> shift) & 0x3F]);
  }
  return out;
}

}  // namespace

std::string random_string(size_t length) {
  // Bytes at or above the largest multiple of the alphabet size are dropped, so every character
  // is equally likely.
  constexpr unsigned alphabet_size = random_alphabet.size();
  // random_alphabet has 66 characters, so accepted_below is 256 - 58 = 198 and each character has
  // exactly three accepted byte values.
  constexpr unsigned accepted_below = 256 - 256 % alphabet_size;
  std::string out;
  out.reserve(length);
  std::array<unsigned char, 64> buffer{};
  while (out.size() < length) {
    if (RAND_bytes(buffer.data(), buffer.size()) != 1) {
      throw std::runtime_error("the secure random generator failed");
    }
    for (unsigned char byte : buffer) {
      if (byte < accepted_below && out.size() < length) {
        out.push_back(random_alphabet[byte % alphabet_size]);
      }
    }
  }
  return out;
}

std::string challenge_for(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url_unpadded(digest, sizeof digest);
}

}  // namespace tarn
