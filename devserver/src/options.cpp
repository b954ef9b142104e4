/*
 * Turns command-line arguments into an Options value. parse_options builds two tables: flags that
 * take a value, each mapped to a setter lambda that validates the value and writes into a local
 * Options, and boolean switches pointing at its fields. Both tables go to common::read_flags. The
 * first problem a setter or read_flags reports is returned as text instead of Options. After that,
 * the port is narrowed to int and an empty data directory gets default_data_dir.
 */
#include "options.hpp"

#include "command_flags.hpp"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

namespace devserver {

namespace {

// The whole text must be a base-10 integer: "42" gives 42, while "42x", "" and values beyond int64
// give nullopt. A leading minus is accepted; a plus sign or surrounding spaces are not.
std::optional<std::int64_t> to_integer(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A case-sensitive prefix test: rfind with position 0 can only match at the start.
bool is_http_url(const std::string& text) { return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0; }

}  // namespace

std::string default_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME is used only when set and non-empty.
  if (xdg && *xdg) return std::string(xdg) + "/tarn-devserver";
  const char* home = std::getenv("HOME");
  // With no usable HOME it falls back to the current directory, giving
  // "./.local/share/tarn-devserver".
  return std::string(home && *home ? home : ".") + "/.local/share/tarn-devserver";
}

std::string help_text() {
  // Printed for --help; it must be kept in step with the flag tables in parse_options and the
  // defaults in Options.
  return R"(Usage: outline-devserver [flags]

A local server that speaks the part of Outline's HTTP API that Tarn uses, with an OAuth 2
authorisation server (PKCE), attachments, webhooks and fault injection for tests.

On start it prints, one per line: "url: ...", "client_id: ...", "redirect_uri: ...",
"admin_token: ..." and "ready". Logs go to standard error.

Flags:
  --host ADDRESS          address to listen on (default 127.0.0.1)
  --port N                port to listen on; 0 picks a free port (default 3000)
  --public-url URL        base of the absolute links the server hands out
                          (default http://<host>:<port>)
  --memory                keep everything in memory (tests); nothing is written to disk
  --data-dir DIR          where the SQLite database lives when not --memory
                          (default $XDG_DATA_HOME/tarn-devserver)
  --seed demo|FILE        add the demo teams and users, or those of a JSON seed file;
                          records that already exist are left as they are
  --auto-approve USER     approve every authorisation request at once as USER (email or id)
                          instead of showing the consent page
  --client-id ID          the OAuth client id (default tarndesktopdevclient)
  --redirect-uri URI      a registered redirect URI, matched exactly; repeatable, the first
                          replaces the default http://127.0.0.1:53682/oauth
  --token-lifetime S      access-token lifetime in seconds (default 3600)
  --refresh-lifetime S    refresh-token lifetime in seconds (default 2592000, 30 days)
  --webhook URL           deliver documents.* and collections.* events to URL (http only);
                          repeatable
  --webhook-secret S      sign deliveries: Outline-Signature: t=<ms>,s=<HMAC-SHA256 hex>
  --verbatim              store document text exactly as sent instead of rewriting it the
                          way Outline does
  --upload-mode local|put attachments.create answers a form upload to /api/files.create
                          (local, default) or a single PUT to the devserver (put)
  --upload-max-size N     largest attachment in bytes (default 1000000)
  --admin-token T         token for /__admin/ (default: random, printed at start)
  --verbose               log every request to standard error
  --help                  show this text
)";
}

std::variant<Options, std::string> parse_options(const std::vector<std::string>& args) {
  Options options;
  // The first --redirect-uri replaces the default list; later ones append to it.
  bool redirect_given = false;
  using Setter = common::FlagSetter;
  // The setter captures target by reference, so each target must outlive the map. Bounds are
  // inclusive: --port 65535 passes, and 65536 fails with the range message.
  auto integer_into = [](std::int64_t& target, std::int64_t min, std::int64_t max) -> Setter {
    return [&target, min, max](const std::string& value) -> std::optional<std::string> {
      const auto n = to_integer(value);
      if (!n || *n < min || *n > max) return "must be a whole number from " + std::to_string(min) + " to " +
                                              std::to_string(max);
      target = *n;
      return std::nullopt;
    };
  };
  // The port is parsed into an int64 and copied to the int field only after read_flags succeeds.
  // The 0 to 65535 bound keeps that cast lossless.
  std::int64_t port = options.port;
  const std::map<std::string, Setter> with_value = {
      {"--host", [&](const std::string& v) -> std::optional<std::string> {
         options.host = v;
         return std::nullopt;
       }},
      {"--port", integer_into(port, 0, 65535)},
      {"--public-url", [&](const std::string& v) -> std::optional<std::string> {
         if (!is_http_url(v)) return "must be an http(s) URL";
         options.public_url = v;
         while (!options.public_url->empty() && options.public_url->back() == '/') options.public_url->pop_back();
         return std::nullopt;
       }},
      {"--data-dir", [&](const std::string& v) -> std::optional<std::string> {
         options.data_dir = v;
         return std::nullopt;
       }},
      {"--seed", [&](const std::string& v) -> std::optional<std::string> {
         options.seed = v;
         return std::nullopt;
       }},
      {"--auto-approve", [&](const std::string& v) -> std::optional<std::string> {
         options.auto_approve = v;
         return std::nullopt;
       }},
      {"--client-id", [&](const std::string& v) -> std::optional<std::string> {
         if (v.empty()) return "must not be empty";
         options.client_id = v;
         return std::nullopt;
       }},
      {"--redirect-uri", [&](const std::string& v) -> std::optional<std::string> {
         // Fragments and wildcards are refused, because redirect URIs are compared as exact
         // strings.
         if (!is_http_url(v) || v.find('#') != std::string::npos || v.find('*') != std::string::npos) {
           return "must be an http(s) URL without '#' or '*'";
         }
         if (!redirect_given) options.redirect_uris.clear();
         redirect_given = true;
         options.redirect_uris.push_back(v);
         return std::nullopt;
       }},
      {"--token-lifetime", integer_into(options.token_lifetime_s, 1, 10LL * 365 * 24 * 3600)},
      {"--refresh-lifetime", integer_into(options.refresh_lifetime_s, 1, 10LL * 365 * 24 * 3600)},
      {"--webhook", [&](const std::string& v) -> std::optional<std::string> {
         if (v.rfind("http://", 0) != 0) return "must be an http:// URL";
         options.webhooks.push_back(v);
         return std::nullopt;
       }},
      {"--webhook-secret", [&](const std::string& v) -> std::optional<std::string> {
         options.webhook_secret = v;
         return std::nullopt;
       }},
      {"--upload-mode", [&](const std::string& v) -> std::optional<std::string> {
         if (v != "local" && v != "put") return "must be local or put";
         options.upload_mode = v;
         return std::nullopt;
       }},
      {"--upload-max-size", integer_into(options.upload_max_size, 1, 512LL * 1024 * 1024)},
      {"--admin-token", [&](const std::string& v) -> std::optional<std::string> {
         if (v.size() < 8) return "must be at least 8 characters";
         options.admin_token = v;
         return std::nullopt;
       }},
  };
  // -h is an alias that sets the same help field as --help.
  const std::map<std::string, bool*> switches = {
      {"--memory", &options.memory}, {"--verbatim", &options.verbatim}, {"--verbose", &options.verbose},
      {"--help", &options.help},     {"-h", &options.help}};

  if (auto problem = common::read_flags(args, with_value, switches)) return *problem;
  options.port = static_cast<int>(port);
  // The default directory is filled in even with --memory, so data_dir is never empty after
  // parsing.
  if (options.data_dir.empty()) options.data_dir = default_data_dir();
  return options;
}

}  // namespace devserver
