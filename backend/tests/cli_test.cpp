// The executable itself: its start-up lines, --help, refused flags, and a signal ending it.
#include "redis_server.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>

namespace backend::testing {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the backend with `args`; `while_running` gets its pid once "ready" was printed (or right
// away when it never is) and must end it.
Outcome run_backend(const std::vector<std::string>& args, const std::function<void(pid_t, const std::string&)>& while_running = {}) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    std::vector<char*> argv{const_cast<char*>(BACKEND_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    unsetenv("OUTLINE_URL");
    unsetenv("TARN_WEBHOOK_SECRET");
    unsetenv("TARN_REDIS_URL");
    execv(BACKEND_BINARY, argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Outcome run;
  char chunk[4096];
  for (ssize_t n; (n = read(out_pipe[0], chunk, sizeof chunk)) > 0;) {
    run.out.append(chunk, static_cast<std::size_t>(n));
    if (while_running && run.out.find("ready\n") != std::string::npos) {
      while_running(pid, run.out);
      break;
    }
  }
  for (ssize_t n; (n = read(out_pipe[0], chunk, sizeof chunk)) > 0;) run.out.append(chunk, static_cast<std::size_t>(n));
  for (ssize_t n; (n = read(err_pipe[0], chunk, sizeof chunk)) > 0;) run.err.append(chunk, static_cast<std::size_t>(n));
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(Executable, PrintsItsSettingsServesAndEndsOnASignal) {
  const Outcome run = run_backend({"--port", "0", "--outline-url", "http://127.0.0.1:9/", "--webhook-secret", "quiet"},
                              [](pid_t pid, const std::string& out) {
                                const std::size_t at = out.find("url: http://127.0.0.1:");
                                const int port = std::stoi(out.substr(at + 22));
                                EXPECT_EQ(devserver::testing::HttpClient(port).request("GET", "/_health").status, 200);
                                kill(pid, SIGTERM);
                              });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("outline_url: http://127.0.0.1:9\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("webhook_secrets: 1\nredis: none (one process)\nheartbeat_ms: 25000\nlive_threads: "),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\nready\n")) << run.out;
  EXPECT_EQ(run.out.find("quiet"), std::string::npos);
}

TEST(Executable, HelpAndRefusedFlags) {
  const Outcome help = run_backend({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tarn-backend [flags]", 0), 0u);

  const Outcome unknown = run_backend({"--outline-url", "http://x", "--nope"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "tarn-backend: unknown flag --nope (see --help)\n");

  const Outcome no_outline = run_backend({});
  EXPECT_EQ(no_outline.status, 2);
  EXPECT_EQ(no_outline.err, "tarn-backend: the Outline URL is missing: give --outline-url or OUTLINE_URL\n");
}

TEST(Executable, APortInUseEndsItWithAReason) {
  namespace net = boost::asio;
  net::io_context io;
  net::ip::tcp::acceptor taken(io, {net::ip::make_address("127.0.0.1"), 0});
  const Outcome run = run_backend({"--outline-url", "http://x", "--port", std::to_string(taken.local_endpoint().port())});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("tarn-backend: cannot listen on 127.0.0.1:", 0), 0u) << run.err;
}

}  // namespace
}  // namespace backend::testing
