/*
 * Wraps libcrypto for random bytes, identifiers, SHA-256, HMAC and hex and base64url text.
 * Randomness comes from RAND_bytes: random_hex, random_string, random_alnum and uuid_v4 all build
 * on random_bytes. The hash and HMAC results are turned into text by to_hex. Base64url is encoded
 * and decoded by hand, without padding.
 */
#include "crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

namespace devserver::crypto {

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  // A count of zero skips the call and returns an empty string, and a failed draw throws rather
  // than returning the zeroed buffer.
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("RAND_bytes failed");
  }
  return out;
}

std::string random_hex(std::size_t byte_count) { return to_hex(random_bytes(byte_count)); }

std::string random_string(std::size_t length, std::string_view alphabet) {
  const std::size_t n = alphabet.size();
  // With the 62-character alphanumeric alphabet, 256 % 62 = 8, so limit is 248: bytes 248 to 255
  // are rejected and every character keeps exactly 4 byte values.
  const unsigned limit = 256 - (256 % n);  // bytes at or above this would bias the draw
  std::string out;
  out.reserve(length);
  while (out.size() < length) {
    // Each round draws twice the requested length, and the outer loop repeats until enough bytes
    // survive rejection. A length of 0 returns at once without drawing.
    for (unsigned char byte : random_bytes(length * 2)) {
      if (byte >= limit) continue;
      out.push_back(alphabet[byte % n]);
      if (out.size() == length) break;
    }
  }
  return out;
}

std::string random_alnum(std::size_t length) {
  return random_string(length, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

std::string uuid_v4() {
  std::string raw = random_bytes(16);
  // Sets the version nibble to 4 and the top two variant bits to 10, leaving 122 random bits, then
  // formats the usual 8-4-4-4-12 groups.
  raw[6] = static_cast<char>((raw[6] & 0x0f) | 0x40);
  raw[8] = static_cast<char>((raw[8] & 0x3f) | 0x80);
  const std::string hex = to_hex(raw);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string sha256_raw(std::string_view data) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string sha256_hex(std::string_view data) { return to_hex(sha256_raw(data)); }

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest.data(), &length);
  // Uses the length HMAC reports, 32 bytes for SHA-256, so the result is 64 hex characters.
  return to_hex(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

std::string to_hex(std::string_view raw) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(raw.size() * 2);
  for (unsigned char c : raw) {
    // The high nibble comes first, so byte 0xa5 becomes "a5".
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0x0f]);
  }
  return out;
}

namespace {
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64url_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}
}  // namespace

std::string base64url(std::string_view raw) {
  std::string out;
  // Three bytes make four characters, one trailing byte makes two and two trailing bytes make
  // three. E.g. 5 bytes give 4 + 3 = 7, matching (5*4+2)/3.
  out.reserve((raw.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 2 < raw.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(raw[i]) << 16) | (static_cast<unsigned char>(raw[i + 1]) << 8) |
                       static_cast<unsigned char>(raw[i + 2]);
    out.push_back(kBase64Url[(v >> 18) & 63]);
    out.push_back(kBase64Url[(v >> 12) & 63]);
    out.push_back(kBase64Url[(v >> 6) & 63]);
    out.push_back(kBase64Url[v & 63]);
  }
  const std::size_t rest = raw.size() - i;
  if (rest == 1) {
    const unsigned v = static_cast<unsigned char>(raw[i]) << 16;
    out.push_back(kBase64Url[(v >> 18) & 63]);
    out.push_back(kBase64Url[(v >> 12) & 63]);
  } else if (rest == 2) {
    const unsigned v = (static_cast<unsigned char>(raw[i]) << 16) | (static_cast<unsigned char>(raw[i + 1]) << 8);
    out.push_back(kBase64Url[(v >> 18) & 63]);
    out.push_back(kBase64Url[(v >> 12) & 63]);
    out.push_back(kBase64Url[(v >> 6) & 63]);
  }
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  // A length of 1 mod 4 leaves 6 bits, which cannot finish a byte, so it is rejected. Any
  // character outside the alphabet, padding '=' included, also fails, and leftover low bits at the
  // end are dropped.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int v = base64url_value(c);
    if (v < 0) return std::nullopt;
    // Old bits shift off the top of buffer, which is harmless because only the low bits, masked by
    // bits, are read out.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  // Lengths are compared first and return early, so only the byte comparison takes constant time.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace devserver::crypto
