// The window's size and place kept across starts: the file, and where the window opens from it.
#include "window_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarn {
namespace {

namespace fs = std::filesystem;

// A set position and an absent one both survive a round trip. The exact text is fixed as key=value
// lines, with maximized written as 0 or 1.
TEST(WindowStateFile, RoundTrips) {
  for (const WindowState& state : {WindowState{{800, 600}, Point{-20, 35}, true},
                                   WindowState{{460, 820}, std::nullopt, false}}) {
    EXPECT_EQ(parse_window_state(window_state_text(state)), state) << window_state_text(state);
  }
  EXPECT_EQ(window_state_text(WindowState{{800, 600}, Point{10, 20}, false}),
            "width=800\nheight=600\nx=10\ny=20\nmaximized=0\n");
}

struct ParseCase {
  const char* name;
  std::string text;
  std::optional<WindowState> expected;
};

class ParseWindowState : public ::testing::TestWithParam<ParseCase> {};

// Width and height are both required, must be positive and must fit. A position is kept only when
// both x and y are valid, otherwise just the position is dropped. Carriage returns are stripped,
// unknown keys and lines without '=' are ignored, and only "1" means maximized.
TEST_P(ParseWindowState, DropsWhatItCannotUse) {
  EXPECT_EQ(parse_window_state(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseWindowState,
    ::testing::Values(
        ParseCase{"Empty", "", std::nullopt},
        ParseCase{"NoHeight", "width=800\n", std::nullopt},
        ParseCase{"ZeroWidth", "width=0\nheight=600\n", std::nullopt},
        ParseCase{"NotANumber", "width=8O0\nheight=600\n", std::nullopt},
        ParseCase{"HugeNumber", "width=99999999999999999999\nheight=600\n", std::nullopt},
        ParseCase{"OnlyOneCoordinate", "width=800\nheight=600\nx=5\n", WindowState{{800, 600}, std::nullopt, false}},
        ParseCase{"BadCoordinate", "width=800\nheight=600\nx=5\ny=\n", WindowState{{800, 600}, std::nullopt, false}},
        ParseCase{"CarriageReturnsAndStrangers",
                  "width=800\r\nheight=600\r\ncolour=blue\r\nnonsense\r\nmaximized=1\r\n",
                  WindowState{{800, 600}, std::nullopt, true}},
        ParseCase{"MaximisedOnlyForOne", "width=800\nheight=600\nmaximized=yes\n", WindowState{{800, 600}, std::nullopt, false}},
        ParseCase{"Garbage", std::string("\0\xff=\n=\n==", 8), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr Size default_size{460, 820};
constexpr Size minimum{360, 520};
// The second screen sits to the right of the first at x 1280 and starts 200 above its top, so it
// spans y -200 to 1240.
const std::vector<Rect> one_screen{{0, 0, 1920, 1080}};
// A laptop on the left and a larger monitor on its right, the laptop being the primary one.
const std::vector<Rect> two_screens{{0, 0, 1280, 800}, {1280, -200, 2560, 1440}};

WindowState kept(Size size, std::optional<Point> at, bool maximized = false) { return WindowState{size, at, maximized}; }

TEST(PlaceWindow, WithNothingKeptTheDefaultSizeWhereverTheSystemPutsIt) {
  EXPECT_EQ(place_window(std::nullopt, one_screen, default_size, minimum),
            (WindowPlacement{default_size, std::nullopt, false}));
}

// The last case leaves 1920 - 1856 = 64 by 1080 - 1016 = 64 pixels visible, which still counts as
// on screen.
TEST(PlaceWindow, OpensWhereItWas) {
  EXPECT_EQ(place_window(kept({700, 900}, Point{100, 50}, true), one_screen, default_size, minimum),
            (WindowPlacement{{700, 900}, Point{100, 50}, true}));
  // On the second screen, above the top of the first.
  EXPECT_EQ(place_window(kept({800, 600}, Point{2000, -150}), two_screens, default_size, minimum),
            (WindowPlacement{{800, 600}, Point{2000, -150}, false}));
  // Mostly off the screen, but with a corner large enough to take hold of.
  EXPECT_EQ(place_window(kept({800, 600}, Point{1856, 1016}), one_screen, default_size, minimum),
            (WindowPlacement{{800, 600}, Point{1856, 1016}, false}));
}

// Centring uses the first screen. For 800x600 on 1280x800 that gives ((1280-800)/2, (800-600)/2) =
// (240, 100). On 1920x1080 it gives (560, 240). Showing only a 20-pixel strip, or a 10x10 corner
// at (-790, -590), is not enough to stay put.
TEST(PlaceWindow, OffEveryScreenOpensCentredOnThePrimaryOne) {
  // The second monitor was unplugged.
  EXPECT_EQ(place_window(kept({800, 600}, Point{2000, 100}), {two_screens[0]}, default_size, minimum),
            (WindowPlacement{{800, 600}, Point{240, 100}, false}));
  // Only a sliver would show.
  EXPECT_EQ(place_window(kept({800, 600}, Point{1900, 100}), one_screen, default_size, minimum),
            (WindowPlacement{{800, 600}, Point{560, 240}, false}));
  EXPECT_EQ(place_window(kept({800, 600}, Point{-790, -590}), one_screen, default_size, minimum),
            (WindowPlacement{{800, 600}, Point{560, 240}, false}));
  // In the gap between two screens of different heights.
  EXPECT_EQ(place_window(kept({400, 600}, Point{1300, 1300}), two_screens, default_size, minimum),
            (WindowPlacement{{400, 600}, Point{440, 100}, false}));
}

// An oversized window shrinks to the screen and a tiny one grows to the minimum. In the third case
// the clamped 1280x800 window fills the primary screen, so centring puts it at (0, 0).
TEST(PlaceWindow, FitsTheSizeBetweenTheMinimumAndTheScreen) {
  EXPECT_EQ(place_window(kept({3000, 2000}, Point{0, 0}), one_screen, default_size, minimum),
            (WindowPlacement{{1920, 1080}, Point{0, 0}, false}));
  EXPECT_EQ(place_window(kept({100, 100}, Point{10, 10}), one_screen, default_size, minimum),
            (WindowPlacement{{360, 520}, Point{10, 10}, false}));
  EXPECT_EQ(place_window(kept({3000, 2000}, Point{5000, 0}), {two_screens[0]}, default_size, minimum),
            (WindowPlacement{{1280, 800}, Point{0, 0}, false}));
}

// With no kept position, the system chooses the place, while the kept size and maximized flag
// still apply.
TEST(PlaceWindow, WithoutAKnownPlaceTheSystemPlacesTheKeptSize) {
  EXPECT_EQ(place_window(kept({900, 700}, std::nullopt, true), one_screen, default_size, minimum),
            (WindowPlacement{{900, 700}, std::nullopt, true}));
}

// With no screens, or only a zero-sized one, nothing is clamped or moved.
TEST(PlaceWindow, WithoutScreensKeepsWhatWasKept) {
  EXPECT_EQ(place_window(kept({900, 700}, Point{5, 5}), {}, default_size, minimum),
            (WindowPlacement{{900, 700}, Point{5, 5}, false}));
  EXPECT_EQ(place_window(kept({900, 700}, Point{5, 5}), {Rect{0, 0, 0, 0}}, default_size, minimum),
            (WindowPlacement{{900, 700}, Point{5, 5}, false}));
}

// The size clamps to 1920x1080, and the far-off position falls back to centring, which gives (0,
// 0).
TEST(PlaceWindow, ExtremeValuesDoNotOverflow) {
  WindowPlacement placement =
      place_window(kept({1'000'000, 1'000'000}, Point{-1'000'000, 1'000'000}), one_screen, default_size, minimum);
  EXPECT_EQ(placement, (WindowPlacement{{1920, 1080}, Point{0, 0}, false}));
}

// mkdtemp replaces the XXXXXX in place with a unique new directory. The path below nests two
// levels that the write must create.
TEST(WindowStateOnDisk, IsWrittenIntoANewPrivateDirectoryAndReadBack) {
  char pattern[] = "/tmp/tarn-window-test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path dir = pattern;
  std::string path = (dir / "state/tarn/window").string();
  EXPECT_EQ(read_window_state(path), std::nullopt);

  WindowState state{{640, 700}, Point{30, 40}, true};
  ASSERT_TRUE(write_window_state(path, state));
  EXPECT_EQ(read_window_state(path), state);
  // The directory created for the file must allow only its owner: mode 0700.
  EXPECT_EQ(fs::status(dir / "state/tarn").permissions() & fs::perms::all, fs::perms::owner_all);
  // No leftover file with the .new suffix remains after a successful write.
  EXPECT_FALSE(fs::exists(path + ".new"));

  // A file that is not ours reads as nothing kept.
  std::ofstream(path, std::ios::binary) << std::string(10000, 'w');
  // Ten thousand 'w' characters are not a valid state and read as nothing kept.
  EXPECT_EQ(read_window_state(path), std::nullopt);

  // A directory where the file should be: the write fails with a reason.
  fs::remove(path);
  fs::create_directory(path);
  EXPECT_FALSE(write_window_state(path, state));
  // An empty path also makes the write fail.
  EXPECT_FALSE(write_window_state("", state));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarn
