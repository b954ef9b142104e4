/*
 * Turns environment variables and command-line flags into an Options value, or into a text naming
 * the first problem. Each flag has a setter that checks and stores its value. The environment goes
 * through the same setters first, and read_flags then applies the command line over it. The
 * remaining functions format the settings for the start-up report, with the Redis password masked
 * and wildcard listen addresses shown as a loopback URL.
 */
#include "options.hpp"

#include "command_flags.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

namespace backend {

namespace {

// The whole text must parse and fall within [min, max]. "12x", "", " 5" and "+5" are rejected, and
// so is "70000" when max is 65535.
std::optional<long long> whole_number(const std::string& text, long long min, long long max) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

bool is_http_url(const std::string& text) { return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0; }

// Splits on runs of whitespace; blanks at either end give no empty words.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

}  // namespace

// hardware_concurrency returns 0 when the count is unknown, and max makes that one thread.
std::size_t default_live_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

std::optional<std::string> process_environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // A variable that is set but empty counts as unset.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::string help_text() {
  return R"(Usage: tarn-backend [flags]

Tarn's companion backend. It changes shares and memberships at Outline with each caller's own
access token (it holds no Outline credential), hands out live tickets, keeps the live sockets and
turns Outline's signed webhook deliveries into change messages on them.

On start it prints its settings, one "name: value" per line, then "ready". Logs go to standard
error. Every flag has an environment variable; the flag wins.

Flags:
  --outline-url URL      the Outline server (OUTLINE_URL); required
  --host ADDRESS         address to listen on (TARN_BACKEND_HOST, default 127.0.0.1)
  --port N               port to listen on, 0 for a free one (TARN_BACKEND_PORT, default 3001)
  --webhook-secret S     the secret of Outline's webhook subscription; repeatable, one per
                         subscription (TARN_WEBHOOK_SECRET, several separated by spaces).
                         Without one every delivery to /tarn/webhook is refused
  --redis-url URL        redis://[:password@]host[:port][/db]: share tickets and change
                         messages with other backend processes (TARN_REDIS_URL); without it
                         one process keeps everything in memory
  --heartbeat-ms N       period of the sockets' heartbeat (default 25000)
  --live-threads N       network threads for the live sockets (default: one per core)
  --verbose              log every request and socket to standard error
  --help                 show this text
)";
}

std::variant<Options, std::string> parse_options(const std::vector<std::string>& args, const Environment& environment) {
  Options options;
  using Setter = common::FlagSetter;
  bool secrets_from_flags = false;
  const std::map<std::string, Setter> setters = {
      {"--outline-url",
       [&](const std::string& v) -> std::optional<std::string> {
         if (!is_http_url(v)) return "must be an http(s) URL";
         options.outline_url = v;
         while (!options.outline_url.empty() && options.outline_url.back() == '/') options.outline_url.pop_back();
         return std::nullopt;
       }},
      {"--host",
       [&](const std::string& v) -> std::optional<std::string> {
         if (v.empty()) return "must not be empty";
         options.host = v;
         return std::nullopt;
       }},
      {"--port",
       [&](const std::string& v) -> std::optional<std::string> {
         const auto n = whole_number(v, 0, 65535);
         if (!n) return "must be a whole number from 0 to 65535";
         options.port = static_cast<int>(*n);
         return std::nullopt;
       }},
      {"--webhook-secret",
       [&](const std::string& v) -> std::optional<std::string> {
         // One word, so the value has the same form as the space-separated list in
         // TARN_WEBHOOK_SECRET.
         if (v.empty() || v.find_first_of(" \t\r\n") != std::string::npos) return "must be one word";
         // The first flag discards the secrets from the environment, and later flags add to the
         // list: with the variable "a b" and flags c then d, the list is c, d.
         if (!secrets_from_flags) options.webhook_secrets.clear();
         secrets_from_flags = true;
         options.webhook_secrets.push_back(v);
         return std::nullopt;
       }},
      {"--redis-url",
       [&](const std::string& v) -> std::optional<std::string> {
         // Only the scheme is checked; the rest is parsed by whoever connects.
         if (v.rfind("redis://", 0) != 0) return "must be a redis:// URL";
         options.redis_url = v;
         return std::nullopt;
       }},
      {"--live-threads",
       [&](const std::string& v) -> std::optional<std::string> {
         const auto n = whole_number(v, 1, 256);
         if (!n) return "must be a whole number from 1 to 256";
         options.live_threads = static_cast<std::size_t>(*n);
         return std::nullopt;
       }},
      {"--heartbeat-ms",
       [&](const std::string& v) -> std::optional<std::string> {
         // From 100 ms to one hour.
         const auto n = whole_number(v, 100, 3'600'000);
         if (!n) return "must be a whole number from 100 to 3600000";
         options.heartbeat = std::chrono::milliseconds(*n);
         return std::nullopt;
       }},
  };
  const std::map<std::string, bool*> switches = {
      {"--verbose", &options.verbose}, {"--help", &options.help}, {"-h", &options.help}};

  // The environment first, so that flags given on the command line replace its values.
  const std::map<std::string, std::string> variables = {{"OUTLINE_URL", "--outline-url"},
                                                        {"TARN_BACKEND_HOST", "--host"},
                                                        {"TARN_BACKEND_PORT", "--port"},
                                                        {"TARN_REDIS_URL", "--redis-url"}};
  for (const auto& [variable, flag] : variables) {
    if (const auto value = environment(variable)) {
      // A bad environment value ends parsing with the variable's name in front, e.g.
      // "TARN_BACKEND_PORT must be a whole number from 0 to 65535".
      if (auto problem = setters.at(flag)(*value)) return variable + " " + *problem;
    }
  }
  // Secrets from the environment are split on whitespace and bypass the setter. Heartbeat and
  // thread count have no variable here.
  if (const auto secrets = environment("TARN_WEBHOOK_SECRET")) options.webhook_secrets = words(*secrets);

  if (auto problem = common::read_flags(args, setters, switches)) return *problem;
  // With --help the URL is not required, so help can be shown without configuration.
  if (!options.help && options.outline_url.empty()) return "the Outline URL is missing: give --outline-url or OUTLINE_URL";
  return options;
}

std::string redacted_redis_url(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  const std::size_t at = url.rfind('@');
  if (scheme_end == std::string::npos || at == std::string::npos || at < scheme_end) return url;
  return url.substr(0, scheme_end + 3) + "***" + url.substr(at);
}

std::string local_url(const std::string& host, int port) {
  // A wildcard address is reached through IPv4 loopback.
  if (host == "0.0.0.0" || host == "::") return "http://127.0.0.1:" + std::to_string(port);
  const bool ipv6 = host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string describe(const Options& options, int bound_port) {
  std::ostringstream out;
  out << "url: " << local_url(options.host, bound_port) << "\n"
      << "outline_url: " << options.outline_url << "\n"
      << "webhook_secrets: " << options.webhook_secrets.size()
      << (options.webhook_secrets.empty() ? " (webhook deliveries are refused)" : "") << "\n"
      << "redis: " << (options.redis_url ? redacted_redis_url(*options.redis_url) : "none (one process)") << "\n"
      << "heartbeat_ms: " << options.heartbeat.count() << "\n"
      << "live_threads: " << options.live_threads << "\n";
  return out.str();
}

}  // namespace backend
