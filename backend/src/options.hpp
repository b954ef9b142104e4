// The backend's configuration: command-line flags, each with an environment variable that the
// flag overrides.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace backend {

// One network thread for the live sockets per core.
std::size_t default_live_threads();

struct Options {
  std::string outline_url;  // without a trailing slash
  std::string host = "127.0.0.1";
  int port = 3001;
  std::vector<std::string> webhook_secrets;
  std::optional<std::string> redis_url;
  std::chrono::milliseconds heartbeat{25'000};
  std::size_t live_threads = default_live_threads();
  bool verbose = false;
  bool help = false;

  // Fixed in production; tests shorten them.
  std::chrono::seconds ticket_lifetime{60};
  std::chrono::seconds caller_lifetime{60};
  std::chrono::seconds webhook_tolerance{300};
  std::chrono::milliseconds request_timeout{30'000};  // reading a request's header, or its body
};

using Environment = std::function<std::optional<std::string>(const std::string& name)>;
// The process environment.
std::optional<std::string> process_environment(const std::string& name);

std::variant<Options, std::string> parse_options(const std::vector<std::string>& args, const Environment& environment);
std::string help_text();
// What the backend prints once at start: one "name: value" line per setting, secrets left out.
std::string describe(const Options& options, int bound_port);
// The address to reach a backend listening on `host` and `port` from this machine.
std::string local_url(const std::string& host, int port);
// A Redis URL with any password replaced by "***".
std::string redacted_redis_url(const std::string& url);

}  // namespace backend
