// tarn-backend: prints its settings, then "ready", and serves until interrupted.
#include "backend_server.hpp"
#include "command_main.hpp"

#include <iostream>

int main(int argc, char** argv) {
  using namespace backend;
  return common::command_main<Options>(
      "tarn-backend", parse_options(std::vector<std::string>(argv + 1, argv + argc), process_environment), help_text,
      [](const Options& options) {
        Backend server(options);
        server.stop_on_signals();
        // Waits up to five seconds for Redis. A false result only prints a warning, and the server
        // still starts.
        if (!server.wait_until_listening(std::chrono::seconds(5))) {
          std::cerr << "[backend] Redis does not answer yet; change messages wait until it does\n";
        }
        if (options.webhook_secrets.empty()) {
          std::cerr << "[backend] no webhook secret: changes made outside Tarn reach the live sockets only through polling\n";
        }
        // "ready" follows the settings and uses the bound port, so with --port 0 it shows the port
        // actually chosen.
        std::cout << describe(options, server.port()) << "ready" << std::endl;
        server.run();
      });
}
