/*
 * Tests the PKCE helpers. challenge_for derives a code challenge from a verifier, and
 * random_string draws strings of a requested length from random_alphabet.
 */
#include "pkce.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tarn {
namespace {

TEST(ChallengeFor, MatchesTheRfc7636Example) {
  // This is the verifier and challenge pair from the RFC 7636 appendix. The challenge is the
  // verifier's SHA-256 digest in base64url without padding.
  EXPECT_EQ(challenge_for("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(ChallengeFor, IsAlways43UnpaddedBase64UrlCharacters) {
  for (const std::string& verifier : {std::string(), std::string("a"), std::string(128, '~')}) {
    std::string challenge = challenge_for(verifier);
    // A 32-byte digest is 256 bits, which takes 43 six-bit characters once padding is dropped.
    // This holds for any verifier length, empty included.
    EXPECT_EQ(challenge.size(), 43u);
    EXPECT_EQ(challenge.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
  }
}

TEST(RandomString, HasTheRequestedLengthAndAlphabet) {
  for (size_t length : {0u, 1u, 24u, 64u, 1000u}) {
    std::string value = random_string(length);
    EXPECT_EQ(value.size(), length);
    EXPECT_EQ(value.find_first_not_of(random_alphabet), std::string::npos);
  }
}

TEST(RandomString, DrawsFreshValuesCoveringTheWholeAlphabet) {
  EXPECT_NE(random_string(64), random_string(64));
  // 66,000 draws: each character is expected 1,000 times; a biased or partial generator would
  // leave some far outside this wide band.
  std::map<char, int> counts;
  for (char c : random_string(66000)) counts[c] += 1;
  // Every character of the alphabet must turn up at least once among the draws.
  EXPECT_EQ(counts.size(), random_alphabet.size());
  for (auto [c, count] : counts) {
    EXPECT_GT(count, 800) << c;
    EXPECT_LT(count, 1200) << c;
  }
}

}  // namespace
}  // namespace tarn
