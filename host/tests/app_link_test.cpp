// Links handed to `tarn` on its command line, and the launch request read from its arguments.
#include "app_link.h"

#include <gtest/gtest.h>

#include "command_line.h"
#include "utf8.h"

namespace tarn {
namespace {

using Kind = AppLink::Kind;

// One row of the parse table. `name` becomes the test name through the lambda closing the
// instantiation, and an `expected` of nullopt means the address must be refused.
struct LinkCase {
  const char* name;
  std::string address;
  std::optional<AppLink> expected;
};

class ParseAppLink : public ::testing::TestWithParam<LinkCase> {};

// Compares the whole optional: a refused address must give nullopt, and an accepted one must give
// the same kind and the same id.
TEST_P(ParseAppLink, ReadsTheSameFormsAsThePage) {
  EXPECT_EQ(parse_app_link(GetParam().address), GetParam().expected);
}

// What the rows require: anything after the id is dropped, and http or https is accepted with any
// host, even an empty one. Surrounding white space is trimmed, and the scheme must be lower case
// with exactly two slashes. The path must be a single note or collection segment followed by a
// non-empty id, and a percent sign at the id's start refuses it. The Garbage row gives its length,
// 8, so the zero byte inside it is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseAppLink,
    ::testing::Values(
        LinkCase{"AppNoteLink", "tarn://note/AbC_1-2", AppLink{Kind::note, "AbC_1-2"}},
        LinkCase{"AnythingAfterTheIdIgnored", "tarn://note/AbC_1-2?x=1", AppLink{Kind::note, "AbC_1-2"}},
        LinkCase{"AppCollectionLink", "tarn://collection/xyz", AppLink{Kind::collection, "xyz"}},
        LinkCase{"ShareableNoteAddress", "https://tarn.app/note/n1", AppLink{Kind::note, "n1"}},
        LinkCase{"AnyHostAndPlainHttp", "http://127.0.0.1:8080/collection/c9/",
                 AppLink{Kind::collection, "c9"}},
        LinkCase{"SurroundingWhiteSpace", " \thttps://elsewhere.example/collection/xyz \n",
                 AppLink{Kind::collection, "xyz"}},
        LinkCase{"EmptyHost", "https:///note/n2", AppLink{Kind::note, "n2"}},
        LinkCase{"NoIdAfterThePrefix", "tarn://note/", std::nullopt},
        LinkCase{"IdStartsWithAForbiddenCharacter", "tarn://note/%41", std::nullopt},
        LinkCase{"PluralPath", "https://tarn.app/notes/xyz", std::nullopt},
        LinkCase{"DeeperPath", "https://tarn.app/a/note/xyz", std::nullopt},
        LinkCase{"OtherKindOfLink", "tarn://folder/c", std::nullopt},
        LinkCase{"SchemeInCapitals", "TARN://note/x", std::nullopt},
        LinkCase{"ThreeSlashes", "tarn:///note/x", std::nullopt},
        LinkCase{"OtherScheme", "ftp://host/note/x", std::nullopt},
        LinkCase{"HostOnly", "https://tarn.app", std::nullopt},
        LinkCase{"Empty", "", std::nullopt},
        LinkCase{"Garbage", std::string("\x00\xff\x01note/", 8), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// text() always gives the app's own scheme form, so an https address parsed and written back loses
// its host and fragment.
TEST(AppLink, HasTheAppsOwnForm) {
  EXPECT_EQ((AppLink{Kind::note, "n1"}).text(), "tarn://note/n1");
  EXPECT_EQ((AppLink{Kind::collection, "c-1"}).text(), "tarn://collection/c-1");
  EXPECT_EQ(parse_app_link("https://tarn.app/note/n1#top")->text(), "tarn://note/n1");
}

// The link's text goes into the event detail as a double-quoted string.
TEST(OpenAddressScript, DispatchesTheEventTheInterfaceListensFor) {
  EXPECT_EQ(open_address_script(AppLink{Kind::note, "AbC_1-2"}),
            "window.dispatchEvent(new CustomEvent('tarn:open-address', { detail: "
            "\"tarn://note/AbC_1-2\" }));");
}

TEST(CommandLine, NoArgumentsAskForNothing) {
  LaunchRequest request = read_command_line({});
  EXPECT_FALSE(request.automation);
  EXPECT_TRUE(request.links.empty());
  EXPECT_TRUE(request.ignored.empty());
}

// Links keep their command-line order even with other arguments between them, and --automation is
// taken as a flag rather than a link. Each ignored argument gives one line: a plain word under
// "[link]", an unknown double-dash option under "[start]".
TEST(CommandLine, KeepsLinksInOrderAndNamesWhatItIgnores) {
  LaunchRequest request = read_command_line(
      {"tarn://note/n1", "--automation", "notes.txt", "https://tarn.app/collection/c1", "--verbose"});
  EXPECT_TRUE(request.automation);
  EXPECT_EQ(request.links,
            (std::vector<AppLink>{{Kind::note, "n1"}, {Kind::collection, "c1"}}));
  ASSERT_EQ(request.ignored.size(), 2u);
  EXPECT_EQ(request.ignored[0],
            "[link] ignored: notes.txt (Tarn opens tarn://note/ID, tarn://collection/ID and their "
            "https addresses)");
  EXPECT_EQ(request.ignored[1], "[start] unknown option ignored: --verbose");
}

// The empty second argument also gives an ignored line, hence two lines. The first line must show
// the escape byte as the text \x1B and each invalid byte as a replacement character. It must stay
// under 400 bytes from an argument of over 5000, have no newline, and be valid UTF-8.
TEST(CommandLine, AnArgumentOfGarbageGivesOneSafeLine) {
  std::string garbage = "\x1b[2J\xff\xfe" + std::string(5000, 'x') + "\n";
  LaunchRequest request = read_command_line({garbage, ""});
  ASSERT_EQ(request.ignored.size(), 2u);
  const std::string& line = request.ignored[0];
  EXPECT_TRUE(line.starts_with("[link] ignored: \\x1B[2J\xEF\xBF\xBD\xEF\xBF\xBDxxx")) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_LT(line.size(), 400u);
  EXPECT_TRUE(is_valid_utf8(line));
}

// `limit` counts characters, not bytes, as the cut case shows with two-byte characters.
struct PrintableCase {
  const char* name;
  std::string text;
  size_t limit;
  std::string expected;
};

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, MakesTextSafeForATerminal) {
  EXPECT_EQ(printable(GetParam().text, GetParam().limit), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Printable,
    ::testing::Values(PrintableCase{"PlainText", "note 1", 200, "note 1"},
                      PrintableCase{"ControlCharacters", "a\tb\x7f", 200, "a\\x09b\\x7F"},
                      PrintableCase{"C1Control", "a\xC2\x9B" "b", 200, "a\\u009Bb"},
                      PrintableCase{"NonBreakingSpaceStays", "a\xC2\xA0" "b", 200, "a\xC2\xA0" "b"},
                      PrintableCase{"InvalidBytes", "\xff" "a", 200, "\xEF\xBF\xBD" "a"},
                      PrintableCase{"CutAfterTheLimitInCharacters", "\xC3\xA8\xC3\xA8\xC3\xA8", 2,
                                    "\xC3\xA8\xC3\xA8…"},
                      PrintableCase{"ExactlyAtTheLimit", "abc", 3, "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
