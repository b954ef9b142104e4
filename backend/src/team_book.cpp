/*
 * Decides which teams a webhook's nudge reaches and encodes nudges as JSON text. TeamBook feeds
 * route_delivery from two maps: user to team, filled by remember_member, and subscription to team,
 * filled when a delivery's actor reveals it, so later deliveries of that subscription go straight
 * to one team.
 */
#include "team_book.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace backend {

bool Audience::reaches(const std::string& socket_team) const {
  // With a team the audience is exactly that team; otherwise it is every team not listed in
  // except.
  if (team) return *team == socket_team;
  return std::find(except.begin(), except.end(), socket_team) == except.end();
}

std::string encode(const Nudge& nudge) {
  nlohmann::json text = {{"k", nudge.kind}, {"except", nudge.audience.except}};
  text["team"] = nudge.audience.team ? nlohmann::json(*nudge.audience.team) : nlohmann::json(nullptr);
  return text.dump();
}

std::optional<Nudge> decode_nudge(std::string_view text) {
  // Parsing without exceptions gives a discarded value on bad text, which fails the object test
  // and yields nothing; non-string except entries are dropped.
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_object() || !value.contains("k") || !value["k"].is_string()) return std::nullopt;
  Nudge nudge;
  nudge.kind = value["k"].get<std::string>();
  if (value.contains("team") && value["team"].is_string()) nudge.audience.team = value["team"].get<std::string>();
  if (value.contains("except") && value["except"].is_array()) {
    for (const auto& team : value["except"]) {
      if (team.is_string()) nudge.audience.except.push_back(team.get<std::string>());
    }
  }
  return nudge;
}

Routing route_delivery(const std::optional<std::string>& subscription_team, const std::optional<std::string>& actor_team,
                       std::vector<std::string> teams_with_subscription) {
  if (subscription_team) return {Audience{subscription_team, {}}, std::nullopt};
  // Example: subscription unknown and actor in team T give audience T and learned T. With neither
  // known and subscription teams B, A, B, sort and unique give except [A, B], so team C is reached
  // and A is not.
  if (actor_team) return {Audience{actor_team, {}}, actor_team};
  std::sort(teams_with_subscription.begin(), teams_with_subscription.end());
  teams_with_subscription.erase(std::unique(teams_with_subscription.begin(), teams_with_subscription.end()),
                                teams_with_subscription.end());
  return {Audience{std::nullopt, std::move(teams_with_subscription)}, std::nullopt};
}

std::optional<std::string> TeamBook::find(const std::unordered_map<std::string, std::string>& map,
                                          const std::string& key) {
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

void TeamBook::remember_member(const std::string& user_id, const std::string& team_id) { user_team_[user_id] = team_id; }

Audience TeamBook::route(const std::string& subscription_id, const std::string& actor_id) {
  std::vector<std::string> known;
  // Takes the team of every known subscription, duplicates included; route_delivery removes them.
  for (const auto& [subscription, team] : subscription_team_) known.push_back(team);
  Routing routing = route_delivery(find(subscription_team_, subscription_id), find(user_team_, actor_id), std::move(known));
  if (routing.learned_team) subscription_team_[subscription_id] = *routing.learned_team;
  return routing.audience;
}

}  // namespace backend
