// How a server command's main() ends for a bad flag, --help, a failure to start and a clean stop.
#include "command_main.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace common {
namespace {

// Carries the `help` field that command_main reads, plus a port that lets the tests see whether
// the options reached serve.
struct Options {
  bool help = false;
  int port = 0;
};
using Parsed = std::variant<Options, std::string>;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
  // Stays -1 unless serve ran, so the tests can prove that a bad flag or --help stopped before
  // serving.
  int served_port = -1;
};

// Drives command_main with the fixed name "tool", a fixed help text and captured streams. Returns
// the exit code, both stream texts and the port that serve saw.
Outcome run(const Parsed& parsed, bool throws = false) {
  Outcome result;
  std::ostringstream out, err;
  result.code = command_main<Options>(
      "tool", parsed, [] { return std::string("usage: tool\n"); },
      [&](const Options& options) {
        result.served_port = options.port;
        // Throws only after recording the port, so a failing serve is shown to have been called
        // with the options.
        if (throws) throw std::runtime_error("port 80 is in use");
      },
      out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

TEST(CommandMain, ABadFlagEndsWithTwoAndTheProblemAfterTheName) {
  const Outcome result = run(Parsed("unknown flag --x (see --help)"));
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err, "tool: unknown flag --x (see --help)\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.served_port, -1);
}

TEST(CommandMain, HelpPrintsTheHelpAndDoesNotServe) {
  // A nonzero port would show up in served_port if --help did not stop before serve.
  const Outcome result = run(Parsed(Options{.help = true, .port = 1}));
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "usage: tool\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.served_port, -1);
}

TEST(CommandMain, ServesWithTheOptionsAndEndsWithZero) {
  const Outcome result = run(Parsed(Options{.port = 8080}));
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.served_port, 8080);
  EXPECT_EQ(result.out + result.err, "");
}

TEST(CommandMain, AFailureToServeEndsWithOneAndItsReason) {
  const Outcome result = run(Parsed(Options{.port = 80}), /*throws=*/true);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.served_port, 80);
  EXPECT_EQ(result.err, "tool: port 80 is in use\n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace common
