// Command-line flags of outline-devserver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace devserver {

struct Options {
  std::string host = "127.0.0.1";
  int port = 3000;
  std::optional<std::string> public_url;  // base of absolute links; default http://<host>:<port>
  bool memory = false;
  std::string data_dir;  // default $XDG_DATA_HOME/tarn-devserver
  std::optional<std::string> seed;  // "demo" or a JSON file
  std::optional<std::string> auto_approve;  // user email or id
  std::string client_id = "tarndesktopdevclient";
  std::vector<std::string> redirect_uris{"http://127.0.0.1:53682/oauth"};
  std::int64_t token_lifetime_s = 3600;
  std::int64_t refresh_lifetime_s = 30LL * 24 * 3600;
  std::int64_t code_lifetime_s = 300;
  std::vector<std::string> webhooks;
  std::optional<std::string> webhook_secret;
  bool verbatim = false;
  std::string upload_mode = "local";  // "local" (form POST to files.create) or "put"
  std::int64_t upload_max_size = 1000000;
  std::optional<std::string> admin_token;
  bool verbose = false;
  bool help = false;
};

// Parsed options, or the text of the first problem found.
std::variant<Options, std::string> parse_options(const std::vector<std::string>& args);
std::string help_text();
std::string default_data_dir();

}  // namespace devserver
