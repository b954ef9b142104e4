#include "markdown_rewrite.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace devserver::markdown {
namespace {

struct Case {
  const char* name;
  std::string sent;
  std::string stored;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class RewriteTable : public ::testing::TestWithParam<Case> {};

TEST_P(RewriteTable, StoresTheCanonicalForm) {
  EXPECT_EQ(rewrite(GetParam().sent), GetParam().stored);
}

TEST_P(RewriteTable, RewritingTheResultChangesNothing) {
  const std::string once = rewrite(GetParam().sent);
  EXPECT_EQ(rewrite(once), once);
}

// What Outline 1.9.1 was measured to do with the Markdown it stores.
INSTANTIATE_TEST_SUITE_P(
    MeasuredOnOutline, RewriteTable,
    ::testing::Values(
        Case{"FinalLineFeedDropped", "Hello\n", "Hello"},
        Case{"HeadingThenList", "## Da fare\n- [ ] Buy milk\n\n## Completati\n",
             "## Da fare\n\n- [ ] Buy milk\n\n## Completati"},
        Case{"InitialTodoDocument", "## Current\n\n## Recent completed\n", "## Current\n\n## Recent completed"},
        Case{"BlankRunsCollapse", "a\n\n\n\nb", "a\n\nb"},
        Case{"CrlfToLf", "a\r\n\r\nb\r\n", "a\n\nb"},
        Case{"PlainBulletsUseAsterisk", "- plain\n+ other", "* plain\n* other"},
        Case{"TaskBoxesLowerCase", "- [ ] task\n- [X] done", "- [ ] task\n- [x] done"},
        Case{"EmptyTaskIsAPlainBullet", "- [ ] ", "* [ ]"},
        Case{"PlainItemAfterTaskBecomesTask", "- [ ] task\n- plain", "- [ ] task\n- [ ] plain"},
        Case{"TopLevelTaskIndentRemoved", "  - [x] t", "- [x] t"},
        Case{"NestedTaskKeepsIndent", "- [ ] a\n  - [x] b", "- [ ] a\n  - [x] b"},
        Case{"TrailingSpaceOfTaskTrimmed", "- [ ] x ", "- [ ] x"},
        Case{"OrderedParenToDot", "1) item\n2) next", "1. item\n2. next"},
        Case{"TildeFenceToBackticks", "~~~js\nlet a = 1;\n~~~", "```js\nlet a = 1;\n```"},
        Case{"TableCellsPadded", "| a | bb |\n|---|---|\n| long cell | x |",
             "| a         | bb  |\n| --------- | --- |\n| long cell | x   |"},
        Case{"BackslashEscaped", "C:\\path", "C:\\\\path"},
        Case{"AmpersandEntityDecoded", "Salt &amp; pepper", "Salt & pepper"},
        Case{"TwoSpaceHardBreak", "line1  \nline2", "line1\\nline2"},
        Case{"LiteralBackslashNKept", "a\\nb", "a\\nb"},
        Case{"LinksTagsMentionsEmojiAndTabsSurvive", "[x](http://a.b/c) #tag @ada \xF0\x9F\x8D\x85 a\tb <x>\n",
             "[x](http://a.b/c) #tag @ada \xF0\x9F\x8D\x85 a\tb <x>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Our own choices where the measurements say nothing, kept stable and lossless.
INSTANTIATE_TEST_SUITE_P(
    Extensions, RewriteTable,
    ::testing::Values(
        Case{"EmptyText", "", ""},
        Case{"OnlyBlankLines", "\n\n  \n", ""},
        Case{"LoneCarriageReturnEndsLine", "a\rb", "a\nb"},
        Case{"ParagraphBeforeList", "Intro\n- a", "Intro\n\n* a"},
        Case{"LazyContinuationIndented", "- a\nmore", "* a\n  more"},
        Case{"LooseListKeepsOneBlank", "- a\n\n\n- b", "* a\n\n* b"},
        Case{"ParagraphInsideItem", "- a\n\n  more\n\nafter", "* a\n\n  more\n\nafter"},
        Case{"PlainListThenTaskKeepsKinds", "- p\n- [ ] t", "* p\n- [ ] t"},
        Case{"EmptyTaskInsideTaskList", "- [ ] a\n- [ ] \n- [ ] b", "- [ ] a\n- [ ] [ ]\n- [ ] b"},
        Case{"EmptyBulletInTaskList", "- [ ] a\n-\n- [ ] b", "- [ ] a\n*\n- [ ] b"},
        Case{"OrderedNumbersKept", "3. c\n7. d", "3. c\n7. d"},
        Case{"HeadingSpacingAndEmptyHeading", "#   Title   \n#\n## x", "# Title\n\n#\n\n## x"},
        Case{"HashWithoutSpaceIsText", "#tag line", "#tag line"},
        Case{"SetextHeadings", "Title\n===\nSub\n---", "# Title\n\n## Sub"},
        Case{"ThematicBreaks", "* * *\n___", "---\n\n---"},
        Case{"QuotesTrimmed", "> a  \n> b", "> a\n> b"},
        Case{"IndentedCodeFenced", "    code \\x\n\n    more", "```\ncode \\x\n\nmore\n```"},
        Case{"FenceContentUntouched", "```\n- a\\b  \n\n\n```", "```\n- a\\b  \n\n\n```"},
        Case{"FenceLongerThanContentRun", "~~~\n```\n~~~", "````\n```\n````"},
        Case{"UnclosedFenceClosed", "```py\nx = 1\n\n", "```py\nx = 1\n```"},
        Case{"TildeInfoWithBacktickKept", "~~~a`b\nx\n~~~", "~~~a`b\nx\n~~~"},
        Case{"FenceInsideListItem", "- a\n  ```\n  \\x\n  ```\n- b", "* a\n  ```\n  \\x\n  ```\n* b"},
        Case{"CodeSpansNotEscaped", "x `a\\b` y", "x `a\\b` y"},
        Case{"PunctuationEscapesKept", "\\* not a bullet \\_", "\\* not a bullet \\_"},
        Case{"EscapedBackslashKept", "C:\\\\path", "C:\\\\path"},
        Case{"TrailingBackslashIsLiteral", "end\\", "end\\\\"},
        Case{"BackslashHardBreak", "a\\\nb", "a\\nb"},
        Case{"HardBreakInsideTask", "- [ ] first  \n  second", "- [ ] first\\nsecond"},
        Case{"EntityThatWouldChainKept", "&amp;amp; and &amp;&amp;", "&amp;amp; and &&"},
        Case{"IndentedLineThatLooksLikeBlockKept", "para\n    # not heading\n    - not item",
             "para\n    # not heading\n    - not item"},
        Case{"TableWithExtraCellKeepsIt", "| a |\n|:-:|\n| b | c |", "| a   |     |\n| :-: | --- |\n| b   | c   |"},
        Case{"TableCountsCharactersNotBytes", "| \xC3\xA9 | b |\n| - | - |", "| \xC3\xA9   | b   |\n| --- | --- |"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RewriteInline, EscapesOnlyLooseBackslashes) {
  EXPECT_EQ(rewrite_inline("a\\b \\\\ \\* \\n"), "a\\\\b \\\\ \\* \\n");
}

// ---- properties over generated documents ---------------------------------------------------

// Letters and digits of `text`, lower-cased, with "&amp;" read as "&" and a backslash escape or
// the two-character line break "\n" read as punctuation: what a reader sees.
std::string words_of(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 5, "&amp;") == 0) {
      i += 4;
      continue;
    }
    if (text[i] == '\\') {
      if (i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c) || c >= 0x80) plain += static_cast<char>(std::tolower(c));
  }
  return plain;
}

std::string random_document(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "## Heading", "# Title ", "- [ ] task one", "- [x] done", "  - [X] nested", "- plain", "* star", "+ plus",
      "1) first", "2. second", "Some prose", "more prose  ", "C:\\dir\\file", "a\\nb", "`co\\de`", "&amp; amp",
      "> quote", "---", "===", "~~~", "```", "    indented", "| a | b |", "|---|---|", "", "", "\t- tabbed",
      "- [ ] ", "-", "text with trailing \\", "&amp;amp;", "\xC3\xA9t\xC3\xA9", "   three spaces", "\r"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  std::string doc;
  const int lines = length(random);
  for (int i = 0; i < lines; ++i) {
    doc += pieces[pick(random)];
    doc += '\n';
  }
  return doc;
}

TEST(RewriteProperties, IdempotentAndLosslessOnGeneratedDocuments) {
  std::mt19937 random(20260815);  // fixed seed: the same documents every run
  for (int round = 0; round < 3000; ++round) {
    const std::string doc = random_document(random);
    const std::string once = rewrite(doc);
    ASSERT_EQ(rewrite(once), once) << "not idempotent for:\n" << doc;
    ASSERT_EQ(words_of(once), words_of(doc)) << "content changed for:\n" << doc << "\n--- became:\n" << once;
    ASSERT_TRUE(once.empty() || once.back() != '\n') << doc;
  }
}

}  // namespace
}  // namespace devserver::markdown
