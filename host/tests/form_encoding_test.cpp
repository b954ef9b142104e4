/*
 * Tests form_encode and form_decode. Encoding keeps letters, digits and *-._, turns a space into
 * +, and escapes every other byte as % followed by two uppercase hex digits. Decoding splits on &
 * and the first =, keeps malformed escapes and unescaped bytes as they are, and replaces invalid
 * UTF-8.
 */
#include "form_encoding.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(FormEncode, KeepsOnlyLettersDigitsAndFourMarks) {
  EXPECT_EQ(form_encode("aZ09*-._"), "aZ09*-._");
  EXPECT_EQ(form_encode("a b"), "a+b");
  EXPECT_EQ(form_encode("~/:?&=+%"), "%7E%2F%3A%3F%26%3D%2B%25");
  EXPECT_EQ(form_encode("\xC3\xA8"), "%C3%A8");
}

TEST(FormEncode, JoinsPairsInOrder) {
  EXPECT_EQ(form_encode(FormPairs{{"grant_type", "refresh_token"}, {"b", "x y"}, {"a", ""}}),
            "grant_type=refresh_token&b=x+y&a=");
}

TEST(FormDecode, DecodesPairsAndKeepsMalformedEscapes) {
  FormPairs expected{{"code", "c 1/2"}, {"state", "%zz%4"}, {"flag", ""}, {"x", "a=b"}};
  // The empty piece between && gives no pair, "flag" with no = gets an empty value, and only the
  // first = splits, so x keeps "a=b".
  EXPECT_EQ(form_decode("code=c+1%2F2&state=%zz%4&&flag&x=a=b"), expected);
}

TEST(FormDecode, TakesBytesAnAddressMayNotHoldAsTheyAre) {
  FormPairs expected{{"a", "x|y\"z {}"}, {"\xC3\xA9", "#1"}, {"", "v"}};
  // The trailing & adds no pair, and the empty name before =v is kept.
  EXPECT_EQ(form_decode("a=x|y\"z+{}&\xC3\xA9=#1&=v&"), expected);
}

TEST(FormDecode, ReplacesInvalidUtf8) {
  EXPECT_EQ(form_decode("a=%FF"), (FormPairs{{"a", "\xEF\xBF\xBD"}}));
}

TEST(FormEncoding, RoundTrips) {
  FormPairs pairs{{"scope", "/api/auth.info /api/x"}, {"u", "http://127.0.0.1:53682/oauth"}};
  EXPECT_EQ(form_decode(form_encode(pairs)), pairs);
}

}  // namespace
}  // namespace tarn
