/*
 * Implements the identifier helpers: a UUID shape check, random url ids, slugs, extraction of the
 * url id from "slug-urlId" text, and ordering keys. The functions keep no state, and only
 * new_url_id draws randomness, through crypto.
 */
#include "ids.hpp"

#include "crypto.hpp"

#include <cctype>

namespace devserver::ids {

namespace {
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
// In ASCII order, so replacing a character with the next one in this string keeps keys in bytewise
// order.
constexpr std::string_view kIndexAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}  // namespace

// Checks shape only: hex digits in groups of 8-4-4-4-12 with dashes, either case; version and
// variant digits are not checked.
bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

std::string new_url_id() { return crypto::random_alnum(10); }

// Runs of non-alphanumerics become one dash, written only before the next kept character, so
// leading and trailing ones vanish: "Hello, World!" gives "hello-world". Copying stops once the
// slug reaches 60 characters.
std::string slugify(std::string_view title) {
  std::string slug;
  bool pending_dash = false;
  for (char c : title) {
    if (is_alnum(c)) {
      if (pending_dash && !slug.empty()) slug.push_back('-');
      pending_dash = false;
      slug.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else {
      pending_dash = true;
    }
    if (slug.size() >= 60) break;
  }
  return slug.empty() ? "untitled" : slug;
}

// Splits at the last dash: "my-doc-AbC123xyZ9" gives "AbC123xyZ9". Text without a dash must itself
// be the id; "doc-" fails because its tail is empty.
std::optional<std::string> url_id_of(std::string_view text) {
  // ^(?:[0-9a-zA-Z-_~]*-)?([a-zA-Z0-9]{10,15})$
  const std::size_t dash = text.rfind('-');
  const std::string_view prefix = dash == std::string_view::npos ? std::string_view{} : text.substr(0, dash);
  const std::string_view tail = dash == std::string_view::npos ? text : text.substr(dash + 1);
  if (tail.size() < 10 || tail.size() > 15) return std::nullopt;
  for (char c : tail) {
    if (!is_alnum(c)) return std::nullopt;
  }
  for (char c : prefix) {
    if (!is_alnum(c) && c != '-' && c != '_' && c != '~') return std::nullopt;
  }
  return std::string(tail);
}

// Bumps the last character to the next one in kIndexAlphabet: "a0" gives "a1". For 'z', or a
// character outside the alphabet, '0' is appended instead, so keys only get longer after 'z'.
std::string index_after(std::string_view last) {
  if (last.empty()) return "a0";
  std::string next(last);
  const std::size_t pos = kIndexAlphabet.find(next.back());
  if (pos != std::string_view::npos && pos + 1 < kIndexAlphabet.size()) {
    next.back() = kIndexAlphabet[pos + 1];
  } else {
    next.push_back('0');  // "az" < "az0": still after `last`
  }
  return next;
}

}  // namespace devserver::ids
