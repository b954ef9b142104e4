// outline-devserver: prints its address, OAuth client, redirect URI and admin token, then
// serves until interrupted.
#include "http_server.hpp"

#include <iostream>
#include <variant>

int main(int argc, char** argv) {
  using namespace devserver;
  const auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "outline-devserver: " << *problem << "\n";
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::cout << help_text();
    return 0;
  }
  try {
    DevServer server(options);
    server.stop_on_signals();
    if (options.host != "127.0.0.1" && options.host != "::1" && options.host != "localhost") {
      std::cerr << "[devserver] warning: listening on " << options.host
                << "; anyone who can reach it can sign in as any seeded user\n";
    }
    if (!options.memory) std::cerr << "[devserver] data in " << options.data_dir << "\n";
    std::cout << "url: " << server.url() << "\n"
              << "client_id: " << options.client_id << "\n"
              << "redirect_uri: " << options.redirect_uris.front() << "\n"
              << "admin_token: " << server.admin_token() << "\n"
              << "ready" << std::endl;
    server.run();
  } catch (const std::exception& error) {
    std::cerr << "outline-devserver: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
