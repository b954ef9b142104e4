// The desktop's light or dark preference, read from a settings portal on a private session bus
// (run-with-secret-service.sh gives each run its own) and followed as it changes.
#include "color_scheme.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "fake_settings_portal.h"

namespace tarn {
namespace {

using testing::FakeSettingsPortal;

// Runs the main context until `done` holds or the time is up; answers whether it held.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  // The deadline is taken once from the monotonic clock, so changes to the wall clock cannot
  // stretch or cut the wait.
  auto end = std::chrono::steady_clock::now() + limit;
  // done is checked before each iteration, so a condition that already holds returns true without
  // running the context.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Each pass runs at most one non-blocking dispatch of the default context, which is where bus
    // replies and signals reach the watch. The 1 ms sleep keeps the loop from spinning.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

void iterate_for(std::chrono::milliseconds span) {
  // The predicate never holds, so the loop runs for the whole span and its false result is
  // dropped. Tests use this to show that no further report arrives.
  iterate_until([] { return false; }, span);
}

class ColorSchemeWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any failure to reach the bus leaves bus null, and the ASSERT in SetUp then stops the test
    // body.
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr) << "these tests need a session bus";
  }
  void TearDown() override {
    if (bus) g_object_unref(bus);
  }

  std::unique_ptr<FakeSettingsPortal> start_portal(int version, GVariant* value) {
    auto portal = std::make_unique<FakeSettingsPortal>(bus, version, value);
    // The watch is built only after this wait, so it finds the name already owned. If the wait
    // runs out, the EXPECT fails but the portal is still returned.
    EXPECT_TRUE(iterate_until([&] { return portal->owns_name(); }));
    return portal;
  }

  ColorSchemeWatch::Listener recorder() {
    // The listener captures this, so it must not be called after the fixture is gone. Reports are
    // kept in arrival order.
    return [this](ColorScheme scheme) { seen.push_back(scheme); };
  }

  GDBusConnection* bus = nullptr;
  std::vector<ColorScheme> seen;
};

TEST_F(ColorSchemeWatchTest, ReadsThePreferenceThenFollowsItsChanges) {
  auto portal = start_portal(2, g_variant_new_uint32(1));
  ColorSchemeWatch watch(recorder());
  // The first report comes from the initial read, whose reply arrives only while the context runs.
  ASSERT_TRUE(iterate_until([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0], ColorScheme::prefer_dark);

  portal->set_color_scheme(g_variant_new_uint32(2));
  ASSERT_TRUE(iterate_until([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1], ColorScheme::prefer_light);

  // Other settings, and values of no known form, change nothing.
  portal->announce("org.freedesktop.appearance", "accent-color", g_variant_new_uint32(1));
  portal->announce("org.gnome.desktop.interface", "color-scheme", g_variant_new_uint32(1));
  // 7 is no known value and a string is not a uint32, so neither is reported. Only the final 0
  // adds a third entry.
  portal->set_color_scheme(g_variant_new_uint32(7));
  portal->set_color_scheme(g_variant_new_string("prefer-dark"));
  portal->set_color_scheme(g_variant_new_uint32(0));
  ASSERT_TRUE(iterate_until([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen[2], ColorScheme::no_preference);
  // Running another 200 ms after the third report shows that no late report follows from the
  // ignored announcements.
  iterate_for(std::chrono::milliseconds(200));
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ColorSchemeWatchTest, ReadsAnOlderPortalWithoutReadOne) {
  // In version 1, ReadOne gets the unknown-method error, so prefer_light can only come from Read
  // and its extra variant level.
  auto portal = start_portal(1, g_variant_new_uint32(2));
  ColorSchemeWatch watch(recorder());
  ASSERT_TRUE(iterate_until([&] { return !seen.empty(); }));
  // Comparing the whole vector checks that the first report is the only one at that point.
  EXPECT_EQ(seen, std::vector<ColorScheme>{ColorScheme::prefer_light});
}

TEST_F(ColorSchemeWatchTest, WithoutAPortalNothingIsReported) {
  // No portal owns the name on this private bus, so the watch must stay silent for the whole 500
  // ms.
  ColorSchemeWatch watch(recorder());
  iterate_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(seen.empty());
}

TEST_F(ColorSchemeWatchTest, AWatchThatHasGoneReportsNothing) {
  auto portal = start_portal(2, g_variant_new_uint32(1));
  {
    // This watch is destroyed before its read is answered, and any late answer must not reach the
    // recorder, or seen would have two entries below.
    ColorSchemeWatch early(recorder());
  }
  auto later = std::make_unique<ColorSchemeWatch>(recorder());
  ASSERT_TRUE(iterate_until([&] { return seen.size() == 1; }));
  // later is destroyed before the change, so the signal that follows must reach no listener.
  later.reset();
  portal->set_color_scheme(g_variant_new_uint32(2));
  iterate_for(std::chrono::milliseconds(300));
  EXPECT_EQ(seen, std::vector<ColorScheme>{ColorScheme::prefer_dark});
}

TEST(ColorSchemeOf, ReadsTheValueInUpToTwoVariants) {
  auto of = [](GVariant* value) {
    // The new value is floating, so sinking it takes ownership and the unref frees it;
    // color_scheme_of does not take ownership.
    g_variant_ref_sink(value);
    std::optional<ColorScheme> scheme = color_scheme_of(value);
    g_variant_unref(value);
    return scheme;
  };
  EXPECT_EQ(of(g_variant_new_uint32(0)), ColorScheme::no_preference);
  EXPECT_EQ(of(g_variant_new_uint32(1)), ColorScheme::prefer_dark);
  EXPECT_EQ(of(g_variant_new_uint32(2)), ColorScheme::prefer_light);
  // Only 0, 1 and 2 map to a scheme.
  EXPECT_EQ(of(g_variant_new_uint32(3)), std::nullopt);
  EXPECT_EQ(of(g_variant_new_variant(g_variant_new_uint32(1))), ColorScheme::prefer_dark);
  EXPECT_EQ(of(g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(2)))), ColorScheme::prefer_light);
  // One or two levels of variant wrapping are opened, but three give nullopt.
  EXPECT_EQ(of(g_variant_new_variant(g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(1))))),
            std::nullopt);
  // Only uint32 is read, so an int32 with the same number is refused.
  EXPECT_EQ(of(g_variant_new_int32(1)), std::nullopt);
  EXPECT_EQ(of(g_variant_new_string("prefer-dark")), std::nullopt);
  // A null value is accepted and gives nullopt.
  EXPECT_EQ(color_scheme_of(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tarn
