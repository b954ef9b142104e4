// Fault injection state, set through /__admin/ by reliability tests: forced answers, dropped
// connections, answers cut off halfway and added latency per method, and an "offline" switch for the whole API.
// Methods are keyed as the path after /api/ ("documents.update") or "oauth/token",
// "oauth/revoke", "oauth/authorize"; the key "*" matches every method.
#pragma once

#include "http_types.hpp"

#include <map>
#include <optional>
#include <string>

namespace devserver {

struct CannedAnswer {
  int status = 500;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
};

struct FaultDecision {
  // cut: handle the request, then send the first half of the answer and close.
  enum class Action { proceed, drop, answer, cut };
  int latency_ms = 0;
  Action action = Action::proceed;
  CannedAnswer answer;
};

class Faults {
 public:
  // What to do with a request for `key`; counts down rules limited to a number of calls.
  // `offline_applies` says whether the offline switch covers this endpoint.
  FaultDecision decide(const std::string& key, bool offline_applies);

  void force(const std::string& key, CannedAnswer answer, std::optional<int> times);
  void drop(const std::string& key, std::optional<int> times);
  void cut(const std::string& key, std::optional<int> times);
  void latency(const std::optional<std::string>& key, int ms);  // no key: every request
  void go_offline(std::optional<CannedAnswer> answer);           // no answer: drop the connection
  void go_online() { offline_ = false; }
  void clear(const std::string& key) { rules_.erase(key); }
  void reset();
  Json describe() const;

 private:
  struct Rule {
    std::optional<CannedAnswer> forced;
    std::optional<int> forced_remaining;  // nullopt: until cleared
    bool drop = false;
    std::optional<int> drop_remaining;
    bool cut = false;
    std::optional<int> cut_remaining;
    int latency_ms = 0;
  };
  std::map<std::string, Rule> rules_;
  int global_latency_ms_ = 0;
  bool offline_ = false;
  std::optional<CannedAnswer> offline_answer_;
};

}  // namespace devserver
