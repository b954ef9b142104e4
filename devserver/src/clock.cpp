/*
 * Computes "now" as the system clock in epoch milliseconds plus the test offset, and formats any
 * epoch-millisecond value as UTC ISO 8601 text.
 */
#include "clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace devserver {

std::int64_t Clock::now_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offset_ms_;
}

std::string iso8601(std::int64_t epoch_ms) {
  // Whole seconds go to gmtime_r and the remainder gives the milliseconds, e.g. 1500 formats as
  // ...T00:00:01.500Z.
  const std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(epoch_ms % 1000));
  return buffer;
}

}  // namespace devserver
