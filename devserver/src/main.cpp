// outline-devserver: prints its address, OAuth client, redirect URI and admin token, then
// serves until interrupted.
#include "command_main.hpp"
#include "http_server.hpp"

#include <iostream>

// Options come from every argument after the program name and, with the help text, go to
// common::command_main, which runs the lambda with them.
int main(int argc, char** argv) {
  using namespace devserver;
  return common::command_main<Options>(
      "outline-devserver", parse_options(std::vector<std::string>(argv + 1, argv + argc)), help_text,
      [](const Options& options) {
        DevServer server(options);
        // Signal handling is set up before "ready" is printed, so a process that stops the server
        // after reading it gets a clean exit from run().
        server.stop_on_signals();
        if (options.host != "127.0.0.1" && options.host != "::1" && options.host != "localhost") {
          std::cerr << "[devserver] warning: listening on " << options.host
                    << "; anyone who can reach it can sign in as any seeded user\n";
        }
        if (!options.memory) std::cerr << "[devserver] data in " << options.data_dir << "\n";
        // These lines go to stdout and std::endl flushes them with "ready", so a reader waiting
        // for "ready" already has all four values. Diagnostics go to stderr.
        std::cout << "url: " << server.url() << "\n"
                  << "client_id: " << options.client_id << "\n"
                  << "redirect_uri: " << options.redirect_uris.front() << "\n"
                  << "admin_token: " << server.admin_token() << "\n"
                  << "ready" << std::endl;
        server.run();
      });
}
