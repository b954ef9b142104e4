// tarn-backend: prints its settings, then "ready", and serves until interrupted.
#include "backend_server.hpp"

#include <iostream>

int main(int argc, char** argv) {
  using namespace backend;
  const auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc), process_environment);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "tarn-backend: " << *problem << "\n";
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::cout << help_text();
    return 0;
  }
  try {
    Backend server(options);
    server.stop_on_signals();
    if (!server.wait_until_listening(std::chrono::seconds(5))) {
      std::cerr << "[backend] Redis does not answer yet; change messages wait until it does\n";
    }
    if (options.webhook_secrets.empty()) {
      std::cerr << "[backend] no webhook secret: changes made outside Tarn reach the live sockets only through polling\n";
    }
    std::cout << describe(options, server.port()) << "ready" << std::endl;
    server.run();
  } catch (const std::exception& error) {
    std::cerr << "tarn-backend: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
