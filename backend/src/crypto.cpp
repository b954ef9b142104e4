/*
 * Wraps OpenSSL's libcrypto: random bytes as unpadded base64url, SHA-256 and HMAC-SHA256 as
 * lower-case hex, and a constant-time comparison. Hmac keeps a fetched MAC and its context in a
 * State that frees both together. A caller creates it with a key, calls update any number of
 * times, then calls final_hex once.
 */
#include "crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace backend::crypto {

namespace {

std::string to_hex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    // Each byte becomes two digits, high nibble first, so 0xa5 becomes "a5".
    hex[2 * i] = kDigits[data[i] >> 4];
    hex[2 * i + 1] = kDigits[data[i] & 0x0f];
  }
  return hex;
}

std::string base64url(const unsigned char* data, std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Pending bits gather at the low end, and whenever six or more wait, the top six become one
    // character. For example, one byte gives a character from its top 6 bits, and its last 2 bits,
    // shifted left by 4, give a second. Three bytes give exactly four characters, with no padding.
    bits = (bits << 8) | data[i];
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3f];
    }
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
  return out;
}

}  // namespace

std::string random_token(std::size_t byte_count) {
  std::string raw(byte_count, '\0');
  // RAND_bytes reports success with 1; anything else throws.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(byte_count)) != 1) {
    throw std::runtime_error("the secure random generator failed");
  }
  return base64url(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

std::string sha256_hex(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return to_hex(digest.data(), size);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  // Lengths are compared first and may return early, so only the comparison of equal-length
  // contents takes the same time wherever they differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

struct Hmac::State {
  EVP_MAC* mac = nullptr;
  EVP_MAC_CTX* context = nullptr;
  ~State() {
    EVP_MAC_CTX_free(context);
    EVP_MAC_free(mac);
  }
};

Hmac::Hmac(std::string_view key) : state_(std::make_unique<State>()) {
  state_->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (state_->mac) state_->context = EVP_MAC_CTX_new(state_->mac);
  char digest[] = "SHA256";
  // The "digest" parameter selects SHA-256 for the HMAC; the construct call takes a mutable char
  // pointer, hence the local array.
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0), OSSL_PARAM_construct_end()};
  if (!state_->context ||
      EVP_MAC_init(state_->context, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params) != 1) {
    throw std::runtime_error("HMAC-SHA256 is not available");
  }
}

Hmac::~Hmac() = default;
Hmac::Hmac(Hmac&&) noexcept = default;
Hmac& Hmac::operator=(Hmac&&) noexcept = default;

void Hmac::update(std::string_view data) {
  EVP_MAC_update(state_->context, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

std::string Hmac::final_hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  std::size_t size = 0;
  // The buffer's full size is passed as capacity; size receives the digest's length.
  if (EVP_MAC_final(state_->context, digest.data(), &size, digest.size()) != 1) throw std::runtime_error("HMAC failed");
  return to_hex(digest.data(), size);
}

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
  Hmac hmac(key);
  hmac.update(message);
  return hmac.final_hex();
}

}  // namespace backend::crypto
