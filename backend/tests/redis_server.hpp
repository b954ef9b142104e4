// A real redis-server for the multi-process tests, on a free loopback port, with nothing kept on
// disk; stopped (and its process reaped) when the object goes.
#pragma once

#include <string>
#include <sys/types.h>

namespace backend::testing {

class RedisServer {
 public:
  RedisServer();  // throws std::runtime_error when it cannot start
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  // Ends the server (SIGTERM) and waits for it.
  void stop();

 private:
  int port_ = 0;
  pid_t pid_ = -1;
};

// A port nothing listens on at the moment of asking.
int free_port();

}  // namespace backend::testing
