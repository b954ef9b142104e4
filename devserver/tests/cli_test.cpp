// The outline-devserver executable: start-up lines, --help, bad flags, SIGTERM.
#include "http_client.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace devserver::testing {
namespace {

// A child process whose standard output we read line by line.
class Child {
 public:
  // Only stdout is piped, so the server's stderr still goes to the test's stderr.
  explicit Child(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      // DEVSERVER_BINARY becomes argv[0] and the exec path. Exit code 127 below marks a failed
      // execv.
      static std::string binary = DEVSERVER_BINARY;
      argv.push_back(binary.data());
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    // The parent closes its write end, so fgets sees EOF once the child exits.
    close(out[1]);
    output_ = fdopen(out[0], "r");
  }
  // A child that was never waited for is killed and reaped, so a failed assertion doesn't leave a
  // server running.
  ~Child() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
  }
  // Returns "<eof>" at end of stream and strips one trailing newline. Lines longer than 4095 bytes
  // come back in pieces.
  std::string line() {
    char buffer[4096];
    if (!fgets(buffer, sizeof buffer, output_)) return "<eof>";
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  int terminate_and_wait() {
    kill(pid_, SIGTERM);
    return wait();
  }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    // A child ended by a signal returns -1, so only a clean exit gives a code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  bool waited_ = false;
};

TEST(Cli, PrintsItsFiveLinesThenServes) {
  // Port 0 makes the server choose a port, which the regex then reads from the first line.
  Child child({"--port", "0", "--memory", "--seed", "demo"});
  const std::string url = child.line();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(url, match, std::regex(R"(url: http://127\.0\.0\.1:(\d+))"))) << url;
  EXPECT_EQ(child.line(), "client_id: tarndesktopdevclient");
  EXPECT_EQ(child.line(), "redirect_uri: http://127.0.0.1:53682/oauth");
  const std::string admin = child.line();
  ASSERT_TRUE(std::regex_match(admin, std::regex(R"(admin_token: [0-9a-f]{48})"))) << admin;
  EXPECT_EQ(child.line(), "ready");
  HttpClient client(std::stoi(match[1]));
  EXPECT_EQ(client.request("GET", "/_health").body, "OK");
  // The token is whatever follows "admin_token: " on its line.
  const Reply reset = client.admin("faults/reset", Json::object(), admin.substr(std::string("admin_token: ").size()));
  EXPECT_EQ(reset.status, 200);
  EXPECT_EQ(child.terminate_and_wait(), 0);
}

TEST(Cli, FlagsChangeWhatItPrints) {
  Child child({"--port=0", "--memory", "--client-id", "abcdefghij0123456789", "--redirect-uri",
               "http://127.0.0.1:9999/cb", "--admin-token", "fixed-admin-token"});
  child.line();
  EXPECT_EQ(child.line(), "client_id: abcdefghij0123456789");
  EXPECT_EQ(child.line(), "redirect_uri: http://127.0.0.1:9999/cb");
  EXPECT_EQ(child.line(), "admin_token: fixed-admin-token");
  EXPECT_EQ(child.line(), "ready");
  EXPECT_EQ(child.terminate_and_wait(), 0);
}

TEST(Cli, HelpAndBadFlags) {
  Child help({"--help"});
  EXPECT_EQ(help.line().rfind("Usage: outline-devserver", 0), 0u);
  EXPECT_EQ(help.wait(), 0);
  Child bad({"--no-such-flag"});
  EXPECT_EQ(bad.line(), "<eof>");
  // An unknown flag writes nothing to stdout and exits with 2. A missing seed file also prints
  // nothing but exits with 1.
  EXPECT_EQ(bad.wait(), 2);
  Child taken_seed({"--port", "0", "--memory", "--seed", "/nonexistent/seed.json"});
  EXPECT_EQ(taken_seed.line(), "<eof>");
  EXPECT_EQ(taken_seed.wait(), 1);
}

}  // namespace
}  // namespace devserver::testing
