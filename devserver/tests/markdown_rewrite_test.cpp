/*
 * Checks rewrite, which turns Markdown into the form a reference editor stores and returns. It
 * runs tables of exact sent/stored pairs, then generated and hostile documents. Each Case row
 * carries a name used as its test's suffix, the text sent and the text expected back.
 * StableRewriteTable rows must also come back unchanged when their result is rewritten again.
 * RewriteTable rows check one pass only, for texts whose stored form changes again when read back.
 * Random documents from fixed seeds then test stability and settling, and huge inputs test that
 * rewrite finishes on deep nesting and long runs.
 */
#include "markdown_rewrite.hpp"

#include <gtest/gtest.h>

#include <random>

namespace devserver::markdown {
namespace {

// name must be usable as a gtest name suffix (letters, digits, underscores), since name_of hands
// it over as is.
struct Case {
  const char* name;
  std::string sent;
  std::string stored;
};

// Printing only the name keeps failure messages short instead of dumping both texts byte by byte.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Each instantiated test is named after its row rather than an index, so a failure identifies the
// case.
std::string name_of(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// This fixture checks a single pass only and is instantiated directly for rows whose result is not
// a fixed point.
class RewriteTable : public ::testing::TestWithParam<Case> {};

// The comparison is exact: trailing newlines, spacing and backslashes all count.
TEST_P(RewriteTable, StoresWhatOutlineReturns) { EXPECT_EQ(rewrite(GetParam().sent), GetParam().stored); }

// Rows whose result Outline reads back to itself.
class StableRewriteTable : public RewriteTable {};

// TEST_P belongs to the exact fixture it names, so the base table's test does not run for rows
// instantiated on StableRewriteTable; it is declared again here.
TEST_P(StableRewriteTable, StoresWhatOutlineReturns) { EXPECT_EQ(rewrite(GetParam().sent), GetParam().stored); }

// Idempotence: the first result, rewritten again, must come back byte for byte.
TEST_P(StableRewriteTable, RewritingTheResultChangesNothing) {
  const std::string once = rewrite(GetParam().sent);
  EXPECT_EQ(rewrite(once), once);
}

// Measured on a running Outline 1.9.1: each row is sent → returned, and returned text sent
// again comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    MeasuredOnOutline191, StableRewriteTable,
    ::testing::Values(
        Case{"FinalLineFeedDropped", "Hello\n", "Hello"},
        Case{"HeadingThenList", "## Da fare\n- [ ] Buy milk\n\n## Completati\n",
             "## Da fare\n\n- [ ] Buy milk\n\n## Completati"},
        Case{"InitialTodoDocument", "## Current\n\n## Recent completed\n", "## Current\n\n## Recent completed"},
        Case{"BlankRunsCollapse", "a\n\n\n\nb", "a\n\nb"},
        Case{"CrlfToLf", "a\r\n\r\nb\r\n", "a\n\nb"},
        Case{"PlainBulletUsesAsterisk", "- plain", "* plain"},
        Case{"TaskBoxesLowerCase", "- [ ] task\n- [X] done", "- [ ] task\n- [x] done"},
        Case{"EmptyTaskIsAPlainBullet", "- [ ] ", "* [ ]"},
        Case{"PlainItemAfterTaskBecomesTask", "- [ ] task\n- plain", "- [ ] task\n- [ ] plain"},
        Case{"TopLevelTaskIndentRemoved", "  - [x] t", "- [x] t"},
        Case{"NestedTaskKeepsIndent", "- [ ] a\n  - [x] b", "- [ ] a\n  - [x] b"},
        Case{"TrailingSpaceOfTaskTrimmed", "- [ ] x ", "- [ ] x"},
        Case{"OrderedParenToDot", "1) item\n2) next", "1. item\n2. next"},
        Case{"TildeFenceToBackticks", "~~~js\nlet a = 1;\n~~~", "```js\nlet a = 1;\n```"},
        Case{"TableCellsPadded", "| a | bb |\n|---|---|\n| c | d |", "| a   | bb  |\n|-----|-----|\n| c   | d   |"},
        Case{"BackslashEscaped", "C:\\path", "C:\\\\path"},
        Case{"AmpersandEntityDecoded", "Salt &amp; pepper", "Salt & pepper"},
        Case{"TwoSpaceHardBreak", "line1  \nline2", "line1\\nline2"},
        Case{"LiteralBackslashNKept", "a\\nb", "a\\nb"},
        Case{"LinksTagsMentionsEmojiTabsAndAnglesSurvive",
             "[x](http://a.b/c) #tag @ada \xF0\x9F\x8D\x85 a\tb <x>\n",
             "[x](http://a.b/c) #tag @ada \xF0\x9F\x8D\x85 a\tb <x>"}),
    name_of);

// Measured on a running Outline 1.9.2 and stable when read again.
INSTANTIATE_TEST_SUITE_P(
    MeasuredOnOutline192, StableRewriteTable,
    ::testing::Values(
        Case{"SoftBreakInParagraphIsASpace", "# Title\nSome text\nmore", "# Title\n\nSome text more"},
        Case{"SoftBreakInQuoteIsASpace", "> quote\n> more", "> quote more"},
        Case{"TaskListIsTight", "- [ ] one\n\n- [ ] two", "- [ ] one\n- [ ] two"},
        Case{"StarTaskUsesDash", "* [ ] star task", "- [ ] star task"},
        Case{"PlusBulletAfterTaskList", "- [ ] t\n+ plus bullet", "- [ ] t\n\n* plus bullet"},
        Case{"DashAfterOrderedList", "1. a\n- b\n2. c", "1. a\n\n* b\n\n\n2. c"},
        Case{"UnderscoreEmphasisToStar", "_it_ and __b2__", "*it* and __b2__"},
        Case{"ClosingHashesDropped", "## Heading ##", "## Heading"},
        Case{"EntitiesDecoded", "&copy; 2024", "\xC2\xA9 2024"},
        Case{"TableSeparatorWithoutSpaces", "| a | b |\n|---|---|", "| a   | b   |\n|-----|-----|"},
        Case{"NoticeGetsBlankLineBeforeClose", ":::info\nnotice\n:::", ":::info\nnotice\n\n:::"},
        Case{"SetextToAtx", "Setext\n======\n\nSub\n---", "# Setext\n\n## Sub"},
        Case{"IndentedCodeFenced", "    indented code", "```\nindented code\n```"},
        Case{"IndentedTaskUnindented", "  - [ ] indented task", "- [ ] indented task"},
        Case{"MathBlockUnchanged", "$$\nmath\n$$", "$$\nmath\n$$"},
        Case{"InlineMathMarkUnderlineAndTabsUnchanged",
             "a $inline$ b ==mark== c ++u++ d\te", "a $inline$ b ==mark== c ++u++ d\te"},
        Case{"ImageAloneUnchanged", "![alt](http://x.test/i.png)", "![alt](http://x.test/i.png)"},
        Case{"PlainLineAfterTaskJoinsIt", "- [ ] task\nsome prose", "- [ ] task some prose"},
        Case{"ContinuationLineJoinsTask", "- [ ] a\n  continuation line", "- [ ] a continuation line"},
        Case{"OrderedTasksDropped", "Before\n\n1. [ ] ordered task\n2. [x] done", "Before"},
        Case{"IndentedTaskAfterHeadingIsCode", "## Current\n    - [ ] x", "## Current\n\n```\n- [ ] x\n```"},
        Case{"TabbedTaskAfterHeadingIsCode", "## Current\n\t- [ ] x", "## Current\n\n```\n- [ ] x\n```"},
        Case{"NestedTasksUnchanged", "- [ ] p\n  - [ ] c\n    - [ ] g", "- [ ] p\n  - [ ] c\n    - [ ] g"},
        Case{"TaskTextLookingLikeBlocksUnchanged", "- [ ] 1. one\n- [ ] # two\n- [ ] > three",
             "- [ ] 1. one\n- [ ] # two\n- [ ] > three"},
        Case{"TaskEndingInEscapedBackslashUnchanged", "- [ ] ends with \\\\", "- [ ] ends with \\\\"},
        Case{"TaskWithEmojiUnchanged", "- [ ] \xF0\x9F\x8D\x85 tomato", "- [ ] \xF0\x9F\x8D\x85 tomato"}),
    name_of);

// Measured on Outline 1.9.2, where Outline's own result reads back differently: its second
// round trip is shown too.
INSTANTIATE_TEST_SUITE_P(
    MeasuredOnOutline192Unstable, RewriteTable,
    ::testing::Values(
        Case{"AdjacentOrderedListsGetTwoBlankLines", "1) one\n2) two\n\n10. ten", "1. one\n2. two\n\n\n10. ten"},
        Case{"AdjacentOrderedListsMergeWhenReadAgain", "1. one\n2. two\n\n\n10. ten", "1. one\n2. two\n3. ten"},
        Case{"SecondRuleKeepsItsMarkup", "---\n\n***", "---\n\n\n***"},
        Case{"FourBacktickFenceReducedToThree", "````\n```\n````", "```\n```\n```"},
        Case{"ReducedFenceBreaksOnTheNextRoundTrip", "```\n```\n```", "```\n```\n\n```\n```"}),
    name_of);

// Not measured: what Outline's parser and serializer (1.9.2 source) do with other input.
INSTANTIATE_TEST_SUITE_P(
    FromOutlineSource, RewriteTable,
    ::testing::Values(
        Case{"EmptyText", "", ""},
        Case{"OnlyBlankLines", "\n\n  \n", ""},
        Case{"LoneCarriageReturnEndsLine", "a\rb", "a b"},
        Case{"ParagraphBeforeList", "Intro\n- a", "Intro\n\n* a"},
        Case{"LooseListBecomesTight", "- a\n\n\n- b", "* a\n* b"},
        Case{"ParagraphInsideItem", "- a\n\n  more\n\nafter", "* a\n\n  more\n\nafter"},
        Case{"PlainListThenTaskIsDropped", "Keep\n\n- p\n- [ ] t", "Keep"},
        Case{"TaskListEndingInSubtasksDropsALaterPlainList",
             "- [ ] a\n  - b\n\nText\n\n- c", "- [ ] a\n  * b\n\nText"},
        Case{"OtherBoxesAreTasks", "- [_] a\n- [-] b", "- [ ] a\n- [ ] b"},
        Case{"TextBeforeBoxIsDropped", "- see [ ] box", "- [ ] box"},
        Case{"EmptyBulletWritesBackslash", "-", "* \\"},
        Case{"EmptyBulletStaysEmpty", "* \\", "* \\"},
        Case{"EmptyQuoteWritesBackslash", ">", "> \\"},
        Case{"LoneBackslashParagraphIsAnEmptyLine", "a\n\n\\\n\nb", "a\n\nb"},
        Case{"OrderedNumbersPadded", "x\n\n9. a\n10. b", "x\n\n\n 9. a\n10. b"},
        Case{"OrderedStartKept", "3. c\n4. d", "3. c\n4. d"},
        Case{"OrderedStartZeroIsOne", "0. a", "1. a"},
        Case{"HeadingSpacingAndEmptyHeading", "#   Title   \n#\n## x", "# Title\n\n# \n\n## x"},
        Case{"HashAtLineStartEscaped", "\\#tag line", "\\#tag line"},
        Case{"ThematicBreakMarkupKept", "* * *\n\n___", "***\n\n\n___"},
        Case{"EscapedStarsStayEscaped", "\\*not bold\\* 2*3", "\\*not bold\\* 2\\*3"},
        Case{"UnderscoreNotEscaped", "snake_case \\_x\\_", "snake_case _x_"},
        Case{"BracketBeforeLinkEscaped", "\\[x](y) and [a](b)", "\\[x](y) and [a](b)"},
        Case{"NumberDotAtLineStartEscaped", "1\\. not a list", "1\\. not a list"},
        Case{"TildeEscaped", "~ approx", "\\~ approx"},
        Case{"BoldAndItalic", "**b** *i* ***bi*** ~~s~~", "**b** *i* ***bi*** ~~s~~"},
        Case{"SingleTildeIsText", "~s~", "\\~s\\~"},
        Case{"WhitespaceMovedOutOfMarks", "**a&#32;** b", "**a**  b"},
        Case{"InlineCode", "x `a\\b` y ``a`b``", "x `a\\b` y `` a`b ``"},
        Case{"BoldCodeBecomesCode", "**`x`**", "`**x**`"},
        Case{"LinkWithTitle", "[a](http://x.test \"t\")", "[a](http://x.test \"t\")"},
        Case{"LinkAddressEncoded", "[a](http://x.test/a b) [c](<http://x.test/a b>)",
             "\\[a](http://x.test/a b) [c](http://x.test/a%20b)"},
        Case{"Autolink", "<http://x.test/a>", "<http://x.test/a>"},
        Case{"EmailAutolink", "<a@b.test>", "[a@b.test](mailto:a@b.test)"},
        Case{"ScriptLinkIsText", "[a](javascript:alert(1))", "\\[a](javascript:alert(1))"},
        Case{"ImageAfterTextGainsASpaceEachRound", "a ![i](p.png)", "a  ![i](p.png)"},
        Case{"ImageAfterBlockGetsASpace", "text\n\n![a](b.png \"t =10x20\")", "text\n\n ![a](b.png \"t =10x20\")"},
        Case{"ImageInListHasNoSpace", "- ![a](b.png)", "* ![a](b.png)"},
        Case{"BrTagIsALineBreak", "a<br>b<BR />c", "a\\nb\\nc"},
        Case{"EscapedBackslashBeforeNIsText", "C:\\\\new", "C:\\\\new"},
        Case{"HardBreakInsideTask", "- [ ] first  \n  second", "- [ ] first\\nsecond"},
        Case{"BackslashHardBreak", "a\\\nb", "a\\nb"},
        Case{"TrailingBackslashIsLiteral", "end\\", "end\\\\"},
        Case{"EntityThatWouldChain", "&amp;amp;", "&amp;"},
        Case{"FenceInfoKeptAsWritten", "``` js x\ncode\n```", "``` js x\ncode\n```"},
        Case{"FenceContentKeptButOneTrailingBlankLine", "```\n- a\\b  \n\n\n```", "```\n- a\\b  \n\n```"},
        Case{"UnclosedFenceRunsToTheEnd", "```py\nx = 1\n\n", "```py\nx = 1\n```"},
        Case{"FenceInsideListItem", "- a\n  ```\n  \\x\n  ```\n- b", "* a\n\n  ```\n  \\x\n  ```\n* b"},
        Case{"NoticeDefaultStyle", ":::\nx\n:::\n\nafter", ":::info\nx\n\n:::\n\nafter"},
        Case{"NoticeAfterParagraph", "para\n:::warning\nx\n:::", "para\n\n\n:::warning\nx\n\n:::"},
        Case{"NoticeWithTableIsDropped", "a\n\n:::info\n| x |\n|---|\n:::", "a"},
        Case{"UnclosedNoticeRunsToTheEnd", ":::tip\n# h\ntext", ":::tip\n# h\n\ntext\n\n:::"},
        Case{"MathBlockOnOneLine", "$$x^2$$", "$$\nx^2\n$$"},
        Case{"FencedMathNotAMathBlock", "```\n$$\n```", "```\n$$\n```"},
        Case{"TableAlignment", "| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |",
             "| a   | b   | c   |\n|:----|:---:|----:|\n| 1   | 2   | 3   |"},
        Case{"TableBodyWiderThanHeader", "| a |\n|---|\n| long cell |", "| a   |\n|-----|\n| long cell |"},
        Case{"TableCellEscapes", "| a \\| b | `c\\|d` |\n|---|---|", "| a \\| b | `c\\|d` |\n|-------|-----|"},
        Case{"TableWidthCountsUtf16", "| \xC3\xA9t\xC3\xA9 | \xF0\x9F\x8D\x85 |\n|-|-|",
             "| \xC3\xA9t\xC3\xA9 | \xF0\x9F\x8D\x85  |\n|-----|-----|"},
        Case{"HtmlBlockIsText", "<div>\n*hi*\n</div>", "<div> *hi* </div>"},
        Case{"HtmlBlockContinuesParagraph", "para\n<div>x</div>", "para <div>x</div>"},
        Case{"HtmlCommentIsText", "<!-- note -->\n\n# h", "<!-- note -->\n\n# h"},
        Case{"BlockquoteHoldsList", "> - a\n> - b", "> * a\n> * b"},
        Case{"NestedQuote", "> a\n>> b", "> a\n>\n> > b"},
        Case{"ListAfterListOfOtherMarker", "- a\n+ b", "* a\n\n\n* b"},
        Case{"NulReplaced", std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"}),
    name_of);

// ---- properties over generated documents ---------------------------------------------------

std::string random_document(std::mt19937& random, const std::vector<std::string>& pieces) {
  // pieces must not be empty, since the upper bound size() - 1 would wrap around.
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  // Each document has between 1 and 14 pieces, both ends included.
  std::uniform_int_distribution<int> length(1, 14);
  std::string doc;
  // The count is drawn before the pieces from the same engine, so reordering these draws would
  // change every document produced for a given seed.
  const int lines = length(random);
  for (int i = 0; i < lines; ++i) {
    // A piece may hold its own newlines (the fenced code piece) or be empty, so lines counts
    // pieces, not output lines. Empty pieces appear twice in each list, which makes blank lines
    // more likely.
    doc += pieces[pick(random)];
    // Every generated document ends in a line feed, so the dropped final line feed is exercised
    // each round.
    doc += '\n';
  }
  return doc;
}

// The lines a to-do list or a note is written with.
const std::vector<std::string> kClientPieces = {
    "## Heading", "# Title", "- [ ] task one", "- [x] done", "  - [ ] nested", "Some prose", "more prose",
    "C:\\\\dir\\\\file", "- [ ] a\\nb\n", "`co\\de`", "**bold** and *it*", "[link](http://x.test/a)", "&amp; amp",
    "> quote", "```js\ncode line\n```", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8D\x85", "", ""};

// Everything, hostile pieces included.
const std::vector<std::string> kAllPieces = {
    "## Heading", "# Title ", "- [ ] task one", "- [x] done", "  - [X] nested", "- plain", "* star", "+ plus",
    "1) first", "2. second", "Some prose", "more prose  ", "C:\\dir\\file", "a\\nb", "`co\\de`", "&amp; amp",
    "> quote", "---", "===", "~~~", "```", "    indented", "| a | b |", "|---|---|", "", "", "\t- tabbed",
    "- [ ] ", "-", "text with trailing \\", "&amp;amp;", "\xC3\xA9t\xC3\xA9", "   three spaces", "\r", ":::info",
    ":::", "$$", "<div>", "<!--", "**a **b", "_x_ __y__", "[a](javascript:x)", "\\", "a<br>b",
    "- [ ] x\\ny", "1. [ ] ordered", "> - [ ] quoted", "*", "# ", "[x]: /ref", "[x]"};

TEST(RewriteProperties, ClientDocumentsAreStable) {
  std::mt19937 random(20260815);  // fixed seed: the same documents every run
  // There are 2000 rounds; ASSERT stops at the first unstable document and prints it, so it can
  // become a table row.
  for (int round = 0; round < 2000; ++round) {
    const std::string doc = random_document(random, kClientPieces);
    const std::string once = rewrite(doc);
    ASSERT_EQ(rewrite(once), once) << "not stable for:\n" << doc;
  }
}

// Outline's rewrite is not a fixed point everywhere (a reduced fence, two adjacent lists), but
// what it returns settles after a couple of rounds, and nothing it reads makes it fail.
TEST(RewriteProperties, AnyDocumentSettles) {
  // A different fixed seed; these pieces include fences, notices, math and HTML openers that never
  // close, and a lone carriage return.
  std::mt19937 random(4242);
  for (int round = 0; round < 2000; ++round) {
    const std::string doc = random_document(random, kAllPieces);
    std::string text = rewrite(doc);
    // That is four passes in all before the check, because the unstable table rows show a result
    // that still changes on its second pass.
    for (int i = 0; i < 3; ++i) text = rewrite(text);
    ASSERT_EQ(rewrite(text), text) << "did not settle for:\n" << doc;
    // A settled text never starts or ends with a line feed; an empty result is allowed.
    ASSERT_TRUE(text.empty() || (text.back() != '\n' && text.front() != '\n')) << doc;
  }
}

// ---- hostile input: each finishes (linear time, no deep recursion) and keeps its text ------

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  // Reserving the full size up front builds the 60000-fold inputs with one allocation.
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out.append(s);
  return out;
}

TEST(RewriteHostileInput, DeepNestingIsCappedLikeOutline) {
  // Outline's parser reads blocks 100 levels deep at most: deeper content is dropped.
  const std::string quotes = rewrite(repeat("> ", 50000) + "deep");
  // 50000 quote levels pass the depth cap, so the innermost text is gone and the rest stays under
  // 1000 bytes; ten levels stay within the cap and keep their text.
  EXPECT_EQ(quotes.find("deep"), std::string::npos);
  EXPECT_LT(quotes.size(), 1000u);
  const std::string shallow = rewrite(repeat("> ", 10) + "kept");
  EXPECT_NE(shallow.find("kept"), std::string::npos);

  std::string lists;
  // Line i is indented by 2*i spaces, so each item nests under the one before, 1000 levels deep;
  // the last has 1998 spaces before its marker.
  for (int i = 0; i < 1000; ++i) lists += std::string(static_cast<std::size_t>(i) * 2, ' ') + "- a\n";
  EXPECT_FALSE(rewrite(lists).empty());
  // 30000 dash markers on one line, each opening a list inside the previous one, followed by 30000
  // blank lines; the result only has to be non-empty.
  EXPECT_FALSE(rewrite(repeat("- ", 30000) + "x" + std::string(30000, '\n')).empty());
}

TEST(RewriteHostileInput, PathologicalInlineRunsFinish) {
  // At this size, a scan that revisits every earlier delimiter for each new one would take about
  // 3.6e9 steps, against 60000-fold work for a linear one.
  const std::size_t n = 60000;
  // Each input is a long run of openers, closers or escapes that never pair up cleanly: emphasis
  // marks, brackets and link openers, backticks, comment openers, a table of n columns, dollars,
  // backslashes and tildes.
  const std::vector<std::string> inputs = {
      repeat("*a **a ", n) + "b" + repeat(" a** a*", n),
      repeat("a_ ", n),
      repeat("_a ", n),
      repeat("a]", n),
      repeat("[a", n),
      repeat("*a_ ", n),
      "a**b" + repeat("c* ", n),
      repeat("[ a_", n),
      repeat("[ (](", n),
      repeat("[", n) + "a" + repeat("]", n),
      repeat("`e", n),
      repeat("[a](<b", n / 2),
      repeat("[a](b", n / 2),
      "</" + repeat("<!--", n),
      repeat("a\\n", n),
      repeat("| a ", n) + "\n" + repeat("|---", n),
      repeat("$", n),
      repeat("\\", n),
      repeat("~~", n),
  };
  // Every input holds visible text, so an empty result would mean content was lost.
  for (const std::string& input : inputs) {
    const std::string out = rewrite(input);
    EXPECT_FALSE(out.empty()) << input.substr(0, 40);
  }
}

TEST(RewriteHostileInput, MegabyteLinesAndManyBlocks) {
  const std::string line(2'000'000, 'x');
  // Two million plain letters on one line have nothing to rewrite and must come back unchanged.
  EXPECT_EQ(rewrite(line), line);
  // Notices nested in notices, which Outline's schema refuses: the outermost is dropped.
  EXPECT_EQ(rewrite(repeat(":::info\n", 20000)), "");
  // Each of these repeats a block opener 20000 times; only a non-empty result is required.
  EXPECT_FALSE(rewrite(repeat("$$\n", 20000)).empty());
  EXPECT_FALSE(rewrite(repeat("<div>\n", 20000)).empty());
  // Each task is followed by a two-space indent that starts the next line, so the 20000 tasks
  // chain through continuation lines.
  EXPECT_FALSE(rewrite(repeat("- [ ] t\n  ", 20000)).empty());
  const std::string tasks = repeat("- [ ] task\n", 50000);
  // The 50000 tasks are already in stored form, so the only change is the dropped final line feed.
  EXPECT_EQ(rewrite(tasks), tasks.substr(0, tasks.size() - 1));
}

}  // namespace
}  // namespace devserver::markdown
