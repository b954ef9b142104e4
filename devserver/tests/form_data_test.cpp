/*
 * Tests the form helpers with handcrafted inputs and the exact values expected back: URL-encoded
 * pairs, single cookies, multipart bodies with their boundary, and media types.
 */
#include "form_data.hpp"

#include <gtest/gtest.h>

namespace devserver::form {
namespace {

TEST(UrlEncoded, DecodesPairsInOrder) {
  // The input holds six pairs: "flag" has no '=' and still yields an empty value, "a" appears
  // twice and both entries are kept in order, and "%zz" has an escape with non-hex digits.
  const Pairs pairs = parse_urlencoded("a=1&b=x+y%21&empty=&flag&a=2&%zz=ok");
  ASSERT_EQ(pairs.size(), 6u);
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"b", "x y!"}));
  EXPECT_EQ(pairs[3], (std::pair<std::string, std::string>{"flag", ""}));
  EXPECT_EQ(pairs[5].first, "%zz");  // a broken escape stays as written
  // The later of the two "a" entries wins, so a repeated field resolves to its last occurrence; a
  // key found in no pair gives an empty optional rather than an empty string.
  EXPECT_EQ(last_value(pairs, "a"), "2");
  EXPECT_FALSE(last_value(pairs, "missing").has_value());
  // A space becomes '+', and '/', '~' and each byte of a multi-byte character are percent-escaped,
  // so the round trip below must give back '&', '=' and '+' exactly.
  EXPECT_EQ(encode("a b/c~é"), "a+b%2Fc%7E%C3%A9");
  EXPECT_EQ(percent_decode(encode("x&y=z+ü"), true), "x&y=z+ü");
}

TEST(Cookies, FindsOneValue) {
  EXPECT_EQ(cookie_value("a=1; accessToken=abc; b=2", "accessToken"), "abc");
  // Names must match whole: a cookie whose name only ends in the wanted one does not count, and an
  // empty header yields nothing.
  EXPECT_FALSE(cookie_value("xaccessToken=abc", "accessToken").has_value());
  EXPECT_FALSE(cookie_value("", "accessToken").has_value());
}

TEST(Multipart, ReadsFieldsAndFiles) {
  // The body starts with a preamble before the first delimiter and quotes the filename with
  // backslash escapes. Its file part holds bytes that contain CRLF themselves, and only the CRLF
  // right before the next delimiter belongs to the framing.
  const std::string body =
      "preamble\r\n--XyZ\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\nuploads/a\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a \\\"b\\\".png\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n\r\n--XyZ--\r\n";
  const auto boundary = multipart_boundary("multipart/form-data; boundary=XyZ");
  ASSERT_EQ(boundary, "XyZ");
  // The boundary is passed bare; delimiter lines in the body are "--" plus it, and the last one
  // adds a trailing "--".
  const auto parts = parse_multipart(body, *boundary);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "key");
  EXPECT_EQ((*parts)[0].body, "uploads/a");
  EXPECT_FALSE((*parts)[0].filename.has_value());
  // The backslash-escaped quotes inside the quoted filename come back unescaped.
  EXPECT_EQ((*parts)[1].filename, "a \"b\".png");
  EXPECT_EQ((*parts)[1].content_type, "image/png");
  EXPECT_EQ((*parts)[1].body, "\x89PNG\r\n\x1a\n");
}

TEST(Multipart, RefusesMalformedBodies) {
  EXPECT_FALSE(multipart_boundary("application/json").has_value());
  EXPECT_FALSE(multipart_boundary("multipart/form-data").has_value());
  // The media type matches regardless of case, and a quoted boundary loses its quotes but keeps
  // its inner space.
  EXPECT_EQ(multipart_boundary("Multipart/Form-Data; boundary=\"q q\""), "q q");
  // Each body is refused as a whole: empty, no delimiter, a part never closed, headers with no
  // blank line after them, a delimiter not at the start, and a delimiter followed by other
  // characters.
  for (const std::string& body : {std::string(""), std::string("no boundary here"),
                                 std::string("--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nnever closed"),
                                 std::string("--B\r\nheaders without end"), std::string("x--B\r\n"),
                                 std::string("--Bgarbage")}) {
    EXPECT_FALSE(parse_multipart(body, "B").has_value()) << body;
  }
  // A closing delimiter alone is well formed and gives an empty list, which is distinct from the
  // refusals above.
  const auto empty = parse_multipart("--B--\r\n", "B");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(MediaType, IgnoresParametersAndCase) {
  // Parameters after ';' are dropped and the rest is lowered; an empty header gives an empty type.
  EXPECT_EQ(media_type("Application/JSON; charset=utf-8"), "application/json");
  EXPECT_EQ(media_type(""), "");
}

}  // namespace
}  // namespace devserver::form
