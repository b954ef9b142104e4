#include "redis_connection.hpp"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include <charconv>
#include <memory>

namespace backend {

namespace {

// Accepts only text that is wholly a decimal int: "12" gives 12, while "12x", "" or a value beyond
// int's range give nothing. from_chars also takes a leading '-', so callers check the sign
// themselves.
std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits milliseconds into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
timeval to_timeval(std::chrono::milliseconds ms) {
  return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

// Arrays convert element by element, and strings are copied by length, so zero bytes survive. An
// error reply anywhere, even nested in an array, throws for the whole reply; nil and unlisted
// types stay Kind::nil with empty fields.
RedisReply convert(const redisReply* reply) {
  RedisReply out;
  switch (reply->type) {
    case REDIS_REPLY_STRING:
      out.kind = RedisReply::Kind::text;
      out.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_STATUS:
      out.kind = RedisReply::Kind::status;
      out.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_INTEGER:
      out.kind = RedisReply::Kind::integer;
      out.integer = reply->integer;
      break;
    case REDIS_REPLY_ARRAY:
      out.kind = RedisReply::Kind::array;
      for (std::size_t i = 0; i < reply->elements; ++i) out.items.push_back(convert(reply->element[i]));
      break;
    case REDIS_REPLY_ERROR:
      throw RedisError("Redis: " + std::string(reply->str, reply->len));
    default:
      break;
  }
  return out;
}

// Converts a reply and frees it, also when it is an error.
RedisReply take(redisReply* reply) {
  // Ownership passes to the unique_ptr before convert runs, because convert may throw partway
  // through an array.
  const std::unique_ptr<redisReply, decltype(&freeReplyObject)> owned(reply, freeReplyObject);
  return convert(reply);
}

}  // namespace

std::optional<RedisAddress> parse_redis_url(std::string_view url) {
  if (!url.starts_with("redis://")) return std::nullopt;
  url.remove_prefix(8);
  RedisAddress address;
  const std::size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  if (slash != std::string_view::npos && slash + 1 < url.size()) {
    const auto db = number(url.substr(slash + 1));
    if (!db || *db < 0) return std::nullopt;
    address.database = *db;
  }
  // The last '@' ends the credentials, so a password that contains '@' stays whole.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view credentials = authority.substr(0, at);
    authority = authority.substr(at + 1);
    const std::size_t colon = credentials.find(':');
    if (colon == std::string_view::npos) {
      address.password = credentials;
    } else {
      address.username = credentials.substr(0, colon);
      address.password = credentials.substr(colon + 1);
    }
  }
  std::string_view host = authority;
  // A ':' with no ']' after it separates the port; in "[::1]" the last ':' is followed by ']', so
  // a bracketed host keeps its colons and no port is read.
  if (const std::size_t colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    const auto port = number(authority.substr(colon + 1));
    // Only ports 1 to 65535 are accepted.
    if (!port || *port <= 0 || *port > 65535) return std::nullopt;
    address.port = *port;
    host = authority.substr(0, colon);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!host.empty()) address.host = host;
  return address;
}

RedisConnection::RedisConnection(RedisAddress address, std::chrono::milliseconds timeout, bool reply_timeout)
    : address_(std::move(address)), timeout_(timeout), reply_timeout_(reply_timeout) {}

RedisConnection::~RedisConnection() { disconnect(); }

// A second call does nothing more: context_ is already null. fd_ at -1 makes interrupt() do
// nothing until the next connect.
void RedisConnection::disconnect() {
  std::lock_guard guard(fd_lock_);
  if (context_) redisFree(context_);
  context_ = nullptr;
  fd_ = -1;
}

// shutdown rather than close: hiredis still owns the descriptor, while a read blocked on it
// returns at once with an error.
void RedisConnection::interrupt() {
  std::lock_guard guard(fd_lock_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// When connecting fails nothing is stored, so the next command() tries again; with reply_timeout_
// the same timeout also bounds every read.
void RedisConnection::connect() {
  disconnect();
  redisContext* context = redisConnectWithTimeout(address_.host.c_str(), address_.port, to_timeval(timeout_));
  if (!context || context->err) {
    const std::string why = context ? context->errstr : "out of memory";
    if (context) redisFree(context);
    throw RedisError("cannot reach Redis at " + address_.host + ":" + std::to_string(address_.port) + ": " + why);
  }
  if (reply_timeout_) redisSetTimeout(context, to_timeval(timeout_));
  {
    std::lock_guard guard(fd_lock_);
    context_ = context;
    fd_ = context->fd;
  }
  // AUTH names a user only when one was given; an error reply to AUTH or SELECT throws out of
  // connect.
  if (!address_.password.empty()) {
    std::vector<std::string> auth = {"AUTH"};
    if (!address_.username.empty()) auth.push_back(address_.username);
    auth.push_back(address_.password);
    send(auth);
  }
  if (address_.database != 0) send({"SELECT", std::to_string(address_.database)});
}

// Arguments go with their lengths, so they may hold spaces or zero bytes. A null reply means an
// I/O error or timeout: the context is freed and context_ becomes null.
RedisReply RedisConnection::send(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const std::string& arg : args) {
    argv.push_back(arg.data());
    lengths.push_back(arg.size());
  }
  auto* reply = static_cast<redisReply*>(
      redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  if (!reply) {
    const std::string why = context_->errstr;
    disconnect();
    throw RedisError("Redis connection lost: " + why);
  }
  return take(reply);
}

RedisReply RedisConnection::command(const std::vector<std::string>& args) {
  // fresh marks a connection opened by this very call; if it fails, the error is rethrown rather
  // than retried.
  const bool fresh = !context_;
  if (fresh) connect();
  try {
    return send(args);
  } catch (const RedisError&) {
    // An error reply leaves the connection usable; only a lost connection is worth a new one.
    if (fresh || context_) throw;
  }
  // Reached only when a connection that was already open was lost: one reconnect and one resend,
  // whose failure propagates; a command whose reply was lost may run twice.
  connect();
  return send(args);
}

// A failed read frees the context and throws; a subscriber must subscribe again itself.
RedisReply RedisConnection::next_reply() {
  if (!context_) throw RedisError("not connected to Redis");
  void* raw = nullptr;
  if (redisGetReply(context_, &raw) != REDIS_OK || !raw) {
    const std::string why = context_->errstr;
    disconnect();
    throw RedisError("Redis connection lost: " + why);
  }
  return take(static_cast<redisReply*>(raw));
}

}  // namespace backend
