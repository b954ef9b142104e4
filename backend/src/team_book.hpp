// Which team a webhook delivery belongs to. Outline's deliveries do not name the team; every
// subscription belongs to one team, and the actor of a change is a member of it. The backend
// learns each user's team from the sign-ins it checks (auth.info), and a subscription's team from
// the first delivery whose actor it knows.
#pragma once

#include "nudge.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace backend {

struct Routing {
  Audience audience;
  // The subscription's team, when this delivery taught it.
  std::optional<std::string> learned_team;
};

// A delivery of a subscription whose team is known goes to that team; else to the actor's team
// (which is then the subscription's); else, with neither known, to every team that has no known
// subscription yet, since it may be any of those, and only those.
Routing route_delivery(const std::optional<std::string>& subscription_team, const std::optional<std::string>& actor_team,
                       std::vector<std::string> teams_with_subscription);

// The same knowledge for one process.
class TeamBook {
 public:
  void remember_member(const std::string& user_id, const std::string& team_id);
  Audience route(const std::string& subscription_id, const std::string& actor_id);

 private:
  static std::optional<std::string> find(const std::unordered_map<std::string, std::string>& map, const std::string& key);
  std::unordered_map<std::string, std::string> user_team_;
  std::unordered_map<std::string, std::string> subscription_team_;
};

}  // namespace backend
