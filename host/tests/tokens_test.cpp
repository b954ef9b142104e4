/*
 * Table tests for the text form of a token set and for building a set from a JSON token answer.
 * stored_form writes compact JSON with members in a fixed order and null for absent fields, and
 * every written case must parse back to the same set. parse_stored_form also accepts a
 * three-element array and yields nullopt for any malformed text. tokens_from_response is given
 * 1000 as the current time and adds expires_in to it.
 */
#include "tokens.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

using nlohmann::json;

// name becomes the test's suffix through the naming lambda in the instantiation.
struct WriteCase {
  const char* name;
  Tokens tokens;
  std::string expected;
};

class StoredFormWrite : public ::testing::TestWithParam<WriteCase> {};

// Checks both directions, so each expected string is also a valid input to the reader.
TEST_P(StoredFormWrite, WritesCompactJsonInFieldOrder) {
  EXPECT_EQ(stored_form(GetParam().tokens), GetParam().expected);
  EXPECT_EQ(parse_stored_form(GetParam().expected), GetParam().tokens);
}

// The escaped quote shows the access token is JSON-escaped. UINT64_MAX written out in full shows
// expires_at is an unsigned 64-bit value.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredFormWrite,
    ::testing::Values(
        WriteCase{"Full", {"a1", "r1", 1700000000},
                  R"({"access_token":"a1","refresh_token":"r1","expires_at":1700000000})"},
        WriteCase{"AccessOnlyWritesNulls", {"a1", std::nullopt, std::nullopt},
                  R"({"access_token":"a1","refresh_token":null,"expires_at":null})"},
        WriteCase{"NoRefresh", {"a\"1", std::nullopt, 0},
                  R"({"access_token":"a\"1","refresh_token":null,"expires_at":0})"},
        WriteCase{"LargestExpiry", {"a", "r", UINT64_MAX},
                  R"({"access_token":"a","refresh_token":"r","expires_at":18446744073709551615})"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
  const char* name;
  std::string text;
  std::optional<Tokens> expected;
};

class StoredFormRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StoredFormRead, AppliesTheReadingRules) {
  EXPECT_EQ(parse_stored_form(GetParam().text), GetParam().expected);
}

// An array must have exactly three elements. expires_at must be a non-negative integer, so 2.0 is
// refused although whole. A token of the wrong type rejects the whole set, while unknown members
// are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredFormRead,
    ::testing::Values(
        ReadCase{"OnlyAccessToken", R"({"access_token":"a"})", Tokens{"a", std::nullopt, std::nullopt}},
        ReadCase{"NullMembers", R"({"access_token":"a","refresh_token":null,"expires_at":null})",
                 Tokens{"a", std::nullopt, std::nullopt}},
        ReadCase{"ExtraMembersIgnored", R"({"x":1,"access_token":"a","expires_at":5,"scope":"s"})",
                 Tokens{"a", std::nullopt, 5}},
        ReadCase{"ArrayForm", R"(["a","r",7])", Tokens{"a", "r", 7}},
        ReadCase{"ArrayFormWithNulls", R"(["a",null,null])", Tokens{"a", std::nullopt, std::nullopt}},
        ReadCase{"ArrayTooShort", R"(["a","r"])", std::nullopt},
        ReadCase{"ArrayTooLong", R"(["a","r",1,2])", std::nullopt},
        ReadCase{"NegativeExpiry", R"({"access_token":"a","expires_at":-1})", std::nullopt},
        ReadCase{"FractionalExpiry", R"({"access_token":"a","expires_at":1.5})", std::nullopt},
        ReadCase{"WholeFloatExpiry", R"({"access_token":"a","expires_at":2.0})", std::nullopt},
        ReadCase{"StringExpiry", R"({"access_token":"a","expires_at":"5"})", std::nullopt},
        ReadCase{"NumericAccessToken", R"({"access_token":5})", std::nullopt},
        ReadCase{"MissingAccessToken", R"({"refresh_token":"r"})", std::nullopt},
        ReadCase{"NumericRefreshToken", R"({"access_token":"a","refresh_token":3})", std::nullopt},
        ReadCase{"NotJson", "not json", std::nullopt},
        ReadCase{"Empty", "", std::nullopt},
        ReadCase{"Scalar", R"("a")", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResponseCase {
  const char* name;
  json answer;
  Result<Tokens> expected;
};

class TokenAnswer : public ::testing::TestWithParam<ResponseCase> {};

// The result must match in kind. For a failure, the error itself is compared.
TEST_P(TokenAnswer, BuildsTheTokenSet) {
  Result<Tokens> result = tokens_from_response(GetParam().answer, 1000);
  const Result<Tokens>& expected = GetParam().expected;
  ASSERT_EQ(result.ok(), expected.ok());
  if (expected.ok()) {
    EXPECT_EQ(*result, *expected);
  } else {
    EXPECT_EQ(result.error(), expected.error());
  }
}

// Compared by equality, so the error text must match word for word.
const Error no_access = error("Risposta senza access_token.");

// Full gives 1000 + 3600 = 4600, and a zero lifetime gives 1000. Unlike the stored form, a bad
// expires_in or refresh_token is dropped rather than rejecting the answer. Only a missing or
// non-string access token, or a non-object answer, fails.
INSTANTIATE_TEST_SUITE_P(
    Table, TokenAnswer,
    ::testing::Values(
        ResponseCase{"Full", {{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 3600}},
                     Tokens{"a", "r", 4600}},
        ResponseCase{"FractionalLifetime", {{"access_token", "a"}, {"expires_in", 3600.5}},
                     Tokens{"a", std::nullopt, std::nullopt}},
        ResponseCase{"StringLifetime", {{"access_token", "a"}, {"expires_in", "3600"}},
                     Tokens{"a", std::nullopt, std::nullopt}},
        ResponseCase{"NegativeLifetime", {{"access_token", "a"}, {"expires_in", -5}},
                     Tokens{"a", std::nullopt, std::nullopt}},
        ResponseCase{"ZeroLifetime", {{"access_token", "a"}, {"expires_in", 0}},
                     Tokens{"a", std::nullopt, 1000}},
        ResponseCase{"NonStringRefreshIsAbsent", {{"access_token", "a"}, {"refresh_token", 1}},
                     Tokens{"a", std::nullopt, std::nullopt}},
        ResponseCase{"NoAccessToken", {{"refresh_token", "r"}}, no_access},
        ResponseCase{"NumericAccessToken", {{"access_token", 1}}, no_access},
        ResponseCase{"NotAnObject", json::array({"a"}), no_access}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
