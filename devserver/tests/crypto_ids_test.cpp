/*
 * Unit tests, with no server, for the helpers behind tokens, ids and links. Digests are compared
 * with published test vectors. base64url must round-trip every length and reject bad input, and
 * random ids and strings must have their stated shapes. A table checks which slug forms yield a
 * url id, ordering indexes must keep rising, and signed grants must hold only for their own
 * purpose, key and time.
 */
#include "crypto.hpp"
#include "ids.hpp"
#include "signed_keys.hpp"

#include <gtest/gtest.h>

#include <set>

namespace devserver {
namespace {

TEST(Crypto, KnownDigests) {
  EXPECT_EQ(crypto::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231 test case 2
  EXPECT_EQ(crypto::hmac_sha256_hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // RFC 7636 appendix B: the S256 challenge of the sample verifier
  EXPECT_EQ(crypto::base64url(crypto::sha256_raw("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// Lengths 0 to 39 cover every remainder modulo 3. Byte n is n*37+250 wrapped to a char, so n=0
// gives 250 and n=1 gives 31, which mixes high and low values.
TEST(Crypto, Base64UrlRoundTripsEveryLength) {
  std::string bytes;
  for (int n = 0; n < 40; ++n) {
    EXPECT_EQ(crypto::base64url_decode(crypto::base64url(bytes)), bytes);
    bytes.push_back(static_cast<char>(n * 37 + 250));
  }
  // '+' and '/' are outside the url-safe alphabet, and five characters leave a remainder of one,
  // which no byte count encodes.
  EXPECT_FALSE(crypto::base64url_decode("a+b/").has_value());
  EXPECT_FALSE(crypto::base64url_decode("abcde").has_value());
}

TEST(Crypto, RandomValuesHaveTheirShapes) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = crypto::uuid_v4();
    EXPECT_TRUE(ids::is_uuid(id)) << id;
    // In the 8-4-4-4-12 layout, index 14 holds the version digit.
    EXPECT_EQ(id[14], '4');
    seen.insert(id);
    const std::string url_id = ids::new_url_id();
    EXPECT_EQ(ids::url_id_of(url_id), url_id);
  }
  EXPECT_EQ(seen.size(), 100u);
  // 32 random bytes give 64 hex characters.
  EXPECT_EQ(crypto::random_hex(32).size(), 64u);
  const std::string from_three = crypto::random_string(200, "abc");
  EXPECT_EQ(from_three.find_first_not_of("abc"), std::string::npos);
}

TEST(Crypto, ConstantTimeEqual) {
  EXPECT_TRUE(crypto::constant_time_equal("same", "same"));
  EXPECT_FALSE(crypto::constant_time_equal("same", "sane"));
  EXPECT_FALSE(crypto::constant_time_equal("same", "sam"));
}

struct SlugCase {
  const char* id;
  const char* url_id;  // "" when rejected
};

class UrlIdLookup : public ::testing::TestWithParam<SlugCase> {};

// An empty url_id in the row means the input must be rejected.
TEST_P(UrlIdLookup, FindsTheUrlIdOfEveryAcceptedForm) {
  const auto found = ids::url_id_of(GetParam().id);
  if (std::string(GetParam().url_id).empty()) {
    EXPECT_FALSE(found.has_value()) << GetParam().id;
  } else {
    EXPECT_EQ(found, GetParam().url_id);
  }
}

// A url id is ten letters or digits, standing alone or after a slug and a hyphen. The rejected
// rows have only nine characters, a '!', a space in the slug, 17 characters with no hyphen, or
// nothing at all.
INSTANTIATE_TEST_SUITE_P(Forms, UrlIdLookup,
                         ::testing::Values(SlugCase{"abcDEF1234", "abcDEF1234"},
                                           SlugCase{"groceries-abcDEF1234", "abcDEF1234"},
                                           SlugCase{"my-long_title~x-abcDEF1234", "abcDEF1234"},
                                           SlugCase{"abcDEF123", ""}, SlugCase{"slug-abc!EF1234", ""},
                                           SlugCase{"sp ace-abcDEF1234", ""},
                                           SlugCase{"abcdefghij1234567", ""}, SlugCase{"", ""}));

TEST(Ids, SlugsAndIndexes) {
  EXPECT_EQ(ids::slugify("Getting started!"), "getting-started");
  EXPECT_EQ(ids::slugify("  --  "), "untitled");
  EXPECT_EQ(ids::slugify(""), "untitled");
  // Indexes step through digits and then letters, and after "z" a digit is appended ("az" to
  // "az0"). The loop checks that each index sorts strictly after the one before, up to length 4.
  EXPECT_EQ(ids::index_after(""), "a0");
  EXPECT_EQ(ids::index_after("a0"), "a1");
  EXPECT_EQ(ids::index_after("a9"), "aA");
  EXPECT_EQ(ids::index_after("az"), "az0");
  for (std::string key = ""; key.size() < 4;) {
    const std::string next = ids::index_after(key);
    ASSERT_LT(key, next);
    key = next;
  }
}

// The grant was signed to expire at 2000, so it verifies at 1000 but not at 2000. A fresh
// GrantSigner holds a different key, and changing one character of the token breaks it.
TEST(SignedGrants, AcceptOnlyTheirOwnPurposeKeyAndTime) {
  const GrantSigner signer;
  const std::string token = signer.sign({"upload", "uploads/u/a/f.png", 2000});
  const auto grant = signer.verify(token, "upload", 1000);
  ASSERT_TRUE(grant.has_value());
  EXPECT_EQ(grant->key, "uploads/u/a/f.png");
  EXPECT_FALSE(signer.verify(token, "download", 1000).has_value());
  EXPECT_FALSE(signer.verify(token, "upload", 2000).has_value());  // expired
  EXPECT_FALSE(GrantSigner().verify(token, "upload", 1000).has_value());  // another key
  std::string forged = token;
  forged[3] = forged[3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(signer.verify(forged, "upload", 1000).has_value());
  EXPECT_FALSE(signer.verify("garbage", "upload", 1000).has_value());
}

}  // namespace
}  // namespace devserver
