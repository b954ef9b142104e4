// Which sockets hear a webhook delivery, and what a process learns from each one.
#include "team_book.hpp"

#include <gtest/gtest.h>

namespace backend {
namespace {

TEST(TeamBook, RoutingRules) {
  // A known subscription decides, whoever acted.
  Routing known = route_delivery("team-a", "team-b", {"team-a"});
  EXPECT_EQ(known.audience.team, "team-a");
  EXPECT_FALSE(known.learned_team);
  // Else the actor's team, which the subscription is then known to belong to.
  Routing by_actor = route_delivery(std::nullopt, "team-b", {"team-a"});
  EXPECT_EQ(by_actor.audience.team, "team-b");
  EXPECT_EQ(by_actor.learned_team, "team-b");
  // Else every team without a known subscription.
  Routing unknown = route_delivery(std::nullopt, std::nullopt, {"team-b", "team-a", "team-b"});
  EXPECT_FALSE(unknown.audience.team);
  EXPECT_EQ(unknown.audience.except, (std::vector<std::string>{"team-a", "team-b"}));
  EXPECT_FALSE(unknown.learned_team);
}

TEST(TeamBook, LearnsSubscriptionsFromKnownActors) {
  TeamBook book;
  book.remember_member("ada", "lakeside");
  book.remember_member("carla", "hillside");

  // Nothing known about s1 or its actor: any team may be concerned.
  const Audience first = book.route("s1", "stranger");
  EXPECT_TRUE(first.reaches("lakeside"));
  EXPECT_TRUE(first.reaches("hillside"));

  // Ada acts through s1: s1 is Lakeside's from now on, whoever acts.
  EXPECT_EQ(book.route("s1", "ada").team, "lakeside");
  const Audience later = book.route("s1", "stranger");
  EXPECT_TRUE(later.reaches("lakeside"));
  EXPECT_FALSE(later.reaches("hillside"));

  // A delivery of another unknown subscription no longer reaches Lakeside.
  const Audience other = book.route("s2", "stranger");
  EXPECT_FALSE(other.reaches("lakeside"));
  EXPECT_TRUE(other.reaches("hillside"));
}

TEST(Nudge, TravelsAsTextUnchanged) {
  const Nudge to_team{Audience{"lakeside", {}}, "documents"};
  const auto back = decode_nudge(encode(to_team));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, "documents");
  EXPECT_EQ(back->audience.team, "lakeside");

  const Nudge to_others{Audience{std::nullopt, {"a", "b"}}, "collections"};
  const auto others = decode_nudge(encode(to_others));
  ASSERT_TRUE(others);
  EXPECT_FALSE(others->audience.team);
  EXPECT_EQ(others->audience.except, (std::vector<std::string>{"a", "b"}));

  for (const char* garbage : {"", "[]", "{\"team\":\"x\"}", "not json", "{\"k\":3}"}) {
    EXPECT_FALSE(decode_nudge(garbage)) << garbage;
  }
}

}  // namespace
}  // namespace backend
