// The running backend: a Beast listener and the HTTP routes on one network thread, the live
// sockets on threads of their own (one per core); Outline calls and Redis commands run on worker
// threads.
#pragma once

#include "options.hpp"

#include <memory>
#include <string>

namespace backend {

class Backend {
 public:
  // Binds the port; throws std::runtime_error.
  explicit Backend(Options options);
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  int port() const;
  std::string url() const;
  const Options& options() const;
  // With Redis: waits until this process listens for change messages; false after `limit`.
  bool wait_until_listening(std::chrono::milliseconds limit);

  // From now on SIGINT and SIGTERM end run() cleanly.
  void stop_on_signals();
  // Serves until stop() or a signal.
  void run();
  // Serves on a background thread (tests); stop() joins it.
  void start();
  void stop();
  // The number of open live sockets.
  std::size_t live_sockets();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace backend
