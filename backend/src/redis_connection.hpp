// One blocking connection to Redis over hiredis, used from a single thread (the command worker or
// the subscriber of RedisState).
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

namespace backend {

struct RedisAddress {
  std::string host = "127.0.0.1";
  int port = 6379;
  std::string username;
  std::string password;
  int database = 0;
};

// redis://[[user]:password@]host[:port][/db]
std::optional<RedisAddress> parse_redis_url(std::string_view url);

struct RedisError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RedisReply {
  enum class Kind { nil, text, integer, array, status } kind = Kind::nil;
  std::string text;
  long long integer = 0;
  std::vector<RedisReply> items;
};

class RedisConnection {
 public:
  // `timeout` bounds connecting and, when given, every reply.
  RedisConnection(RedisAddress address, std::chrono::milliseconds timeout, bool reply_timeout);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Sends one command and reads its reply, connecting first when needed; a command that fails on
  // a connection that was lost is sent once more on a new one. Throws RedisError.
  RedisReply command(const std::vector<std::string>& args);
  // Reads the next reply pushed by the server (subscriptions). Throws RedisError.
  RedisReply next_reply();
  // From another thread: makes a blocked next_reply() fail at once.
  void interrupt();
  void disconnect();

 private:
  void connect();
  RedisReply send(const std::vector<std::string>& args);

  RedisAddress address_;
  std::chrono::milliseconds timeout_;
  bool reply_timeout_;
  redisContext* context_ = nullptr;
  std::mutex fd_lock_;  // guards the socket against interrupt() while it is replaced
  int fd_ = -1;
};

}  // namespace backend
