// The server's notion of "now": the system clock plus an offset that tests can move forward
// (through the admin endpoint) to reach expiry times without waiting.
#pragma once

#include <cstdint>
#include <string>

namespace devserver {

// "2026-01-31T08:15:00.123Z"
std::string iso8601(std::int64_t epoch_ms);

class Clock {
 public:
  std::int64_t now_ms() const;
  std::string now_iso() const { return iso8601(now_ms()); }
  void advance_ms(std::int64_t delta) { offset_ms_ += delta; }
  std::int64_t offset_ms() const { return offset_ms_; }

 private:
  std::int64_t offset_ms_ = 0;
};

}  // namespace devserver
