// Form encoding built with assertions on, so that Boost.URL checks the preconditions of every call
// (the release build of the library code does not). The texts are ones the fuzz targets sent.
#include "form_urlencoded.h"

#include <gtest/gtest.h>

namespace tarn::form_urlencoded {
namespace {

using namespace std::string_literals;

TEST(FormUrlencoded, DecodesTextAQueryMayNotHoldAsItIs) {
  // Found by fuzz_form_urlencoded: any text once broke Boost.URL's rule that "%" stays reserved.
  const Pairs expected{{"\xC3\xA9|{}", "\"<>#"}, {" ", "\x00"s}};
  EXPECT_EQ(decode("\xC3\xA9|{}=\"<>#&+=%00"), expected);
}

TEST(FormUrlencoded, DecodesEscapesAndKeepsStrayPercents) {
  const Pairs expected{{"key", "uploads/x"}, {"download", "1"}, {"p", "%zz%4 %"}, {"e", ""}};
  EXPECT_EQ(decode("key=uploads%2Fx&download=1&&p=%zz%4+%&e"), expected);
  EXPECT_EQ(decode_component("a%2Bb+c%"), "a+b c%");
  EXPECT_EQ(decode_component("a+b", /*plus_is_space=*/false), "a+b");
}

TEST(FormUrlencoded, WhatIsEncodedDecodesBackByteForByte) {
  for (const std::string text : {"", "a b&c=d", "%41%zz", "\xFF\xC3\xA9|~", "code=c1&state=st4te"}) {
    EXPECT_EQ(decode_component(encode(text)), text);
    EXPECT_EQ(decode("n=" + encode(text)), (Pairs{{"n", text}}));
  }
}

}  // namespace
}  // namespace tarn::form_urlencoded
