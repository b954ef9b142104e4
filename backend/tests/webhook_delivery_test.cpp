// The pieces of a webhook delivery and of a request that are read by hand: the signature header,
// its check, the envelope, query values, bearer tokens and Redis URLs.
#include "crypto.hpp"
#include "redis_connection.hpp"
#include "router.hpp"
#include "routes_live.hpp"
#include "webhook_delivery.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace backend {
namespace {

TEST(SignatureHeader, ReadsOutlinesFormat) {
  // The header is a comma-separated t= and s= pair; t is the timestamp in milliseconds.
  const auto header = parse_signature_header("t=1700000000123,s=abc123");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->timestamp_ms, 1700000000123);
  EXPECT_EQ(header->signature, "abc123");
  // The two parts may come in either order, with a space after the comma.
  EXPECT_TRUE(parse_signature_header("s=ff, t=12"));
  // Each bad header lacks a part, has an empty or non-digit timestamp, has an empty signature, or
  // uses another format.
  for (const char* bad : {"", "t=12", "s=ff", "t=,s=ff", "t=12x,s=ff", "t=12,s=", "sha256=ff", "t=-"}) {
    EXPECT_FALSE(parse_signature_header(bad)) << bad;
  }
}

// The tolerance is inclusive and applies both ways: a difference of 300 000 ms (five minutes) is
// fresh, while 300 001 ms is not.
TEST(SignatureHeader, FreshWithinTheToleranceEitherWay) {
  const std::chrono::seconds five_minutes(300);
  EXPECT_TRUE(is_fresh(1'000'000, 1'000'000 + 300'000, five_minutes));
  EXPECT_FALSE(is_fresh(1'000'000, 1'000'000 + 300'001, five_minutes));
  EXPECT_TRUE(is_fresh(1'000'000 + 300'000, 1'000'000, five_minutes));
  EXPECT_FALSE(is_fresh(1'000'000 + 300'001, 1'000'000, five_minutes));
}

TEST(SignatureHeader, TimestampsAtTheEndsOfTheRangeAreNotFresh) {
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
  constexpr auto highest = std::numeric_limits<std::int64_t>::max();
  const std::chrono::seconds five_minutes(300);
  EXPECT_FALSE(is_fresh(lowest, 1'767'225'600'000, five_minutes));
  EXPECT_FALSE(is_fresh(highest, 1'767'225'600'000, five_minutes));
  // A difference that wraps around would land inside the tolerance.
  EXPECT_FALSE(is_fresh(lowest + 100, highest - 100, five_minutes));
  EXPECT_FALSE(is_fresh(highest - 100, lowest + 100, five_minutes));
  // At both ends of the range, a difference of exactly 300 000 ms still counts as fresh.
  EXPECT_TRUE(is_fresh(highest, highest - 300'000, five_minutes));
  EXPECT_TRUE(is_fresh(lowest, lowest + 300'000, five_minutes));
}

TEST(SignatureCheck, MatchesTheSignedBodyWithAnyConfiguredSecret) {
  const std::string body = R"({"id":"d1","event":"documents.update"})";
  // The signature is HMAC-SHA256 in hex over the timestamp, a dot, and the body, here keyed with
  // "second".
  const std::string signature = crypto::hmac_sha256_hex("second", "1700000000000." + body);
  const SignatureHeader header{1700000000000, signature};

  // The body fed in two pieces gives the same result as the whole, and a match with any one listed
  // secret is enough.
  SignatureCheck fed_in_pieces({"first", "second"}, header);
  fed_in_pieces.feed(body.substr(0, 7));
  fed_in_pieces.feed(body.substr(7));
  EXPECT_TRUE(fed_in_pieces.matches());

  // With only "first" configured, the signature made with "second" does not match.
  SignatureCheck wrong_secret({"first"}, header);
  wrong_secret.feed(body);
  EXPECT_FALSE(wrong_secret.matches());

  SignatureCheck altered({"second"}, header);
  altered.feed(body + " ");
  EXPECT_FALSE(altered.matches());

  // The timestamp is part of the signed text, so shifting it by 1 ms breaks the match.
  SignatureCheck other_time({"second"}, SignatureHeader{1700000000001, signature});
  other_time.feed(body);
  EXPECT_FALSE(other_time.matches());
}

TEST(Envelope, ReadFromTheStartOfTheBody) {
  const std::string whole =
      R"({"id":"x","actorId":"u1","webhookSubscriptionId":"s1","createdAt":"2026-01-01T00:00:00.000Z",)"
      R"("event":"documents.update","payload":{"id":"d1","model":{"text":"long"}}})";
  const auto envelope = read_envelope(whole);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->event, "documents.update");
  EXPECT_EQ(envelope->actor_id, "u1");
  EXPECT_EQ(envelope->subscription_id, "s1");

  // Cut off inside the payload: what came before it is enough.
  const auto cut = read_envelope(whole.substr(0, whole.find("\"model\"") + 3));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->actor_id, "u1");

  // A nested member of the same name does not count, and members after the payload do when the
  // body is whole.
  const auto nested = read_envelope(
      R"({"payload":{"event":"nested"},"event":"collections.create","actorId":"u2","webhookSubscriptionId":"s2"})");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->event, "collections.create");

  // Refused: empty, non-object and null bodies, an object missing webhookSubscriptionId, a
  // non-string subscription id, and a body cut off before the first value.
  for (const char* bad : {"", "[]", "null", "{}", R"({"event":"documents.update","actorId":"u"})",
                          R"({"event":"documents.update","actorId":"u","webhookSubscriptionId":3})", "{\"event\":"}) {
    EXPECT_FALSE(read_envelope(bad)) << bad;
  }
}

TEST(Envelope, ChangeKinds) {
  // Both documents events shown map to "documents", and collections events map to "collections";
  // users and shares events and a name with no dot give no kind.
  EXPECT_EQ(change_kind("documents.update"), "documents");
  EXPECT_EQ(change_kind("documents.add_user"), "documents");
  EXPECT_EQ(change_kind("collections.create"), "collections");
  EXPECT_FALSE(change_kind("users.update"));
  EXPECT_FALSE(change_kind("shares.create"));
  EXPECT_FALSE(change_kind("documents"));
}

TEST(Requests, QueryValuesAreDecoded) {
  // Values are percent-decoded, and the name must match the whole key: "tickets" does not match
  // "ticket".
  EXPECT_EQ(query_value("ticket=a%20b&x=1", "ticket"), "a b");
  EXPECT_EQ(query_value("x=1&ticket=a%2Fb", "ticket"), "a/b");
  EXPECT_EQ(query_value("ticket=", "ticket"), "");
  EXPECT_FALSE(query_value("tickets=a", "ticket"));
  EXPECT_FALSE(query_value("ticket", "ticket"));
  // An incomplete or non-hex percent escape gives no value at all, rather than the raw text.
  EXPECT_FALSE(query_value("ticket=a%2", "ticket"));
  EXPECT_FALSE(query_value("ticket=a%zz", "ticket"));
}

TEST(Requests, BearerTokens) {
  EXPECT_EQ(bearer_token("Bearer ol_at_abc"), "ol_at_abc");
  // The scheme word is matched case-insensitively and a trailing space is dropped; a space inside
  // the token or a missing token is refused.
  EXPECT_EQ(bearer_token("bearer ol_at_abc "), "ol_at_abc");
  for (const char* bad : {"", "Bearer", "Bearer ", "Basic abc", "Bearer a b", "Bearerabc"}) {
    EXPECT_FALSE(bearer_token(bad)) << bad;
  }
}

TEST(Requests, RedisUrls) {
  const auto plain = parse_redis_url("redis://127.0.0.1:6380");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->host, "127.0.0.1");
  EXPECT_EQ(plain->port, 6380);
  EXPECT_EQ(plain->database, 0);

  // The password may contain @: the host is taken after the last @. The default port is 6379, and
  // the path gives the database number.
  const auto full = parse_redis_url("redis://user:p@ss@redis.local/3");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->host, "redis.local");
  EXPECT_EQ(full->port, 6379);
  EXPECT_EQ(full->username, "user");
  EXPECT_EQ(full->password, "p@ss");
  EXPECT_EQ(full->database, 3);

  // The brackets around an IPv6 host are removed, and an empty username with a password is
  // accepted.
  const auto password_only = parse_redis_url("redis://:secret@[::1]:7000");
  ASSERT_TRUE(password_only);
  EXPECT_EQ(password_only->host, "::1");
  EXPECT_EQ(password_only->port, 7000);
  EXPECT_EQ(password_only->password, "secret");

  // Refused: another scheme, port 0, a non-numeric port, and a non-numeric database.
  for (const char* bad : {"http://x", "redis://x:0", "redis://x:port", "redis://x/db"}) {
    EXPECT_FALSE(parse_redis_url(bad)) << bad;
  }
}

}  // namespace
}  // namespace backend
