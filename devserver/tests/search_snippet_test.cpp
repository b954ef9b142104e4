/*
 * Tests search helpers: markup stripping, term splitting, ranking, and snippets that bold the
 * matched terms.
 */
#include "search_snippet.hpp"

#include <gtest/gtest.h>

namespace devserver::search {
namespace {

TEST(Search, PlainTextDropsMarkup) {
  // Escaped text is unescaped too. The characters backslash-backslash become one backslash, and
  // backslash-n becomes a real newline.
  EXPECT_EQ(plain_text("## Title\n\n- [x] **bold** task\n* [link](http://x.y) and `code`\n```\nfenced\n```\nC:\\\\dir a\\nb"),
            "Title\n\nbold task\nlink and code\nfenced\nC:\\dir a\nb");
}

TEST(Search, RankNeedsEveryTerm) {
  const auto terms = terms_of("Milk BREAD");
  EXPECT_EQ(terms, (std::vector<std::string>{"milk", "bread"}));
  // The rank is zero unless every term occurs. Here "bread" is missing.
  EXPECT_EQ(rank("Groceries", "buy milk", terms), 0);
  EXPECT_GT(rank("Groceries", "buy milk and bread", terms), 0);
  EXPECT_GT(rank("Bread", "milk", terms), rank("Other", "milk bread", terms));  // title matches weigh more
  EXPECT_GT(rank("", "milking breadcrumbs", terms), 0);                          // prefixes match
}

TEST(Search, SnippetBoldsMatchesAroundTheFirstOne) {
  const std::string text = "one two three four five six seven eight nine ten eleven milk twelve thirteen";
  // With a width of 6, the window holds three words before the first match, the match, and the two
  // words left after it.
  EXPECT_EQ(snippet(text, terms_of("milk"), 6), "nine ten eleven <b>milk</b> twelve thirteen");
  EXPECT_EQ(snippet("Milk\nand more milk", terms_of("milk"), 30), "<b>Milk</b>\nand more <b>milk</b>");
  // Without a match, the snippet is the first `width` words, unbolded.
  EXPECT_EQ(snippet("no match here", terms_of("zzz"), 2), "no match");
  EXPECT_EQ(snippet("", terms_of("zzz"), 2), "");
}

}  // namespace
}  // namespace devserver::search
