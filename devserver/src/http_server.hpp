// The running server: a Beast listener on one thread, a session per connection, fault
// decisions applied before each request reaches the App, and webhook deliveries.
#pragma once

#include "options.hpp"

#include <memory>
#include <string>

namespace devserver {

class App;

class DevServer {
 public:
  // Binds the port, opens the store and applies the seed; throws std::runtime_error.
  explicit DevServer(Options options);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  int port() const;
  const std::string& url() const;
  const std::string& admin_token() const;
  const Options& options() const;
  // Only from the server's thread, or while it is not running.
  App& app();

  // From now on SIGINT and SIGTERM end run() cleanly (call before announcing readiness).
  void stop_on_signals();
  // Serves until stop() or a signal.
  void run();
  // Serves on a background thread (tests); stop() joins it.
  void start();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
