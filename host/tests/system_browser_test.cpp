/*
 * Tests how SystemBrowser turns the BROWSER environment variable into commands and which addresses
 * it agrees to open. browser_commands splits the variable on ':' into alternative commands, splits
 * each on spaces while keeping single-quoted parts whole, and puts the address in place of %s or
 * appends it when there is none. open runs the first entry that can start and falls back to later
 * ones. Each test sets BROWSER with setenv before opening, so the variable stays changed for tests
 * that run after it.
 */
#include "system_browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tarn {
namespace {

using Commands = std::vector<std::vector<std::string>>;

TEST(BrowserCommands, AppendsTheAddressOrPutsItInPlaceOfPercentS) {
  const std::string url = "https://o.test/a?b=c&d='e f'";
  EXPECT_EQ(browser_commands("firefox", url), (Commands{{"firefox", url}}));
  // The address replaces %s where it stands, and the arguments after it keep their order.
  EXPECT_EQ(browser_commands("my-browser --new-tab %s --x", url),
            (Commands{{"my-browser", "--new-tab", url, "--x"}}));
  // The quoted path stays one argument despite its space, and the part after the colon is a
  // second, separate command.
  EXPECT_EQ(browser_commands("'/opt/a b/run' %s:lynx", url), (Commands{{"/opt/a b/run", url}, {"lynx", url}}));
  // Empty entries between colons produce no command at all, so the result is an empty list.
  EXPECT_EQ(browser_commands("::", url), Commands{});
}

TEST(SystemBrowser, RunsTheBrowserVariablesCommandWithTheAddressAsOneArgument) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tarn-browser-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path script = dir / "browser.sh";
  fs::path seen = dir / "seen";
  // The script writes its argument count and first argument to a temporary file, then renames it,
  // so the polling below never reads a half-written file.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << seen.string() << ".tmp\"\nmv \""
                        << seen.string() << ".tmp\" \"" << seen.string() << "\"\n";
  fs::permissions(script, fs::perms::owner_all);
  // The first entry cannot start, so the script only runs if open falls back to the next entry.
  std::string browser = "/nonexistent/browser:" + script.string() + " %s";
  ::setenv("BROWSER", browser.c_str(), 1);

  // The shell-like text must reach the script unchanged, inside the one argument that the count
  // check expects.
  const std::string url = "https://o.test/x?a=1&b=$(touch /tmp/never)";
  SystemBrowser opener;
  auto opened = opener.open(url);
  ASSERT_TRUE(opened) << opened.error();
  // open returns without waiting for the browser, so the test polls for the file for up to 2
  // seconds.
  for (int i = 0; i < 200 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(seen);
  std::string count, argument;
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, url);
  fs::remove_all(dir);
}

TEST(SystemBrowser, OpensNothingButWebAndMailAddresses) {
  // A browser command that would succeed, so that only the address decides.
  ::setenv("BROWSER", "true", 1);
  SystemBrowser opener;
  // Every scheme other than http, https and mailto, plus the empty and relative cases, gets the
  // same refusal text.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "ftp://o.test/",
                          "tarn-app://app/index.html", "smb://o.test/share", "x-custom:thing", "", "/relative"}) {
    auto opened = opener.open(url);
    ASSERT_FALSE(opened) << url;
    EXPECT_EQ(opened.error(), "Indirizzo non consentito.");
  }
  // The scheme is matched regardless of case, as the upper-case HTTP address shows.
  for (const char* url : {"https://o.test/", "HTTP://o.test/", "mailto:ada@o.test"}) {
    EXPECT_TRUE(opener.open(url)) << url;
  }
}

TEST(SystemBrowser, ReportsWhenNoBrowserCommandCanStart) {
  ::setenv("BROWSER", "/nonexistent/browser", 1);
  SystemBrowser opener;
  auto opened = opener.open("https://o.test/");
  ASSERT_FALSE(opened);
  // The error names the command that failed to start, so the test looks for it in the message.
  EXPECT_NE(opened.error().find("/nonexistent/browser"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace tarn
