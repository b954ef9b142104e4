// Who is calling: the user and team behind a bearer token, as Outline's auth.info tells, kept for
// at most a minute per token (under a hash of it, never the token itself). Calls for a token that
// is already being looked up wait for that lookup instead of starting another.
#pragma once

#include "http_types.hpp"
#include "outline_client.hpp"
#include "shared_state.hpp"

#include <chrono>
#include <unordered_map>
#include <variant>
#include <vector>

namespace backend {

struct Caller {
  std::string user_id;
  std::string team_id;
};

class Callers {
 public:
  Callers(OutlineClient& outline, SharedState& state, std::chrono::seconds lifetime);

  using Identified = std::variant<Caller, Answer>;  // the caller, or the refusal to send
  void identify(const std::string& token, std::function<void(Identified)> done);

 private:
  using Clock = std::chrono::steady_clock;
  struct Known {
    Caller caller;
    Clock::time_point expires;
  };
  void settle(const std::string& key, const OutlineAnswer& answer);
  void make_room();

  OutlineClient& outline_;
  SharedState& state_;
  std::chrono::seconds lifetime_;
  std::unordered_map<std::string, Known> known_;
  std::unordered_map<std::string, std::vector<std::function<void(Identified)>>> waiting_;
};

}  // namespace backend
