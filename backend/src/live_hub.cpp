/*
 * Keeps each team's open sockets in a set keyed by team id, with a running total, and fans frames
 * out to them. Each frame is serialized once and shared by pointer. The hello, heartbeat and the
 * two common change kinds are built once in the constructor. join and leave keep count_ equal to
 * the number of set members. deliver, heartbeat and drop_all only ask sessions to send or close; a
 * dropped session leaves later, from its destructor.
 */
#include "live_hub.hpp"

#include "live_session.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <vector>

namespace backend {

namespace {

Frame frame(const nlohmann::json& message) { return std::make_shared<const std::string>(message.dump()); }

}  // namespace

LiveHub::LiveHub(std::chrono::milliseconds heartbeat, bool verbose)
    : period_(heartbeat),
      verbose_(verbose),
      hello_(frame({{"t", "hello"}, {"heartbeatMs", heartbeat.count()}})),
      heartbeat_(frame({{"t", "hb"}})),
      documents_(frame({{"t", "ch"}, {"k", "documents"}})),
      collections_(frame({{"t", "ch"}, {"k", "collections"}})) {}

void LiveHub::join(LiveSession& session) {
  // insert reports false for a session already in the set, so a repeated join leaves count_
  // unchanged.
  if (teams_[session.holder().team_id].insert(&session).second) ++count_;
}

void LiveHub::leave(LiveSession& session) {
  const auto team = teams_.find(session.holder().team_id);
  // A session that never joined, or has already left, returns here without touching count_.
  if (team == teams_.end() || team->second.erase(&session) == 0) return;
  --count_;
  // Empty sets are erased, so teams_ holds only teams with open sockets.
  if (team->second.empty()) teams_.erase(team);
}

Frame LiveHub::change_frame(const std::string& kind) const {
  if (kind == "documents") return documents_;
  if (kind == "collections") return collections_;
  // Any other kind is serialized on each call, once per delivery.
  return frame({{"t", "ch"}, {"k", kind}});
}

// A send never ends a session on the spot (a dropped socket leaves later, from its own
// handlers), so the sets can be walked while sending.
void LiveHub::deliver(const Nudge& nudge) {
  const Frame message = change_frame(nudge.kind);
  std::size_t reached = 0;
  for (auto& [team, sessions] : teams_) {
    if (!nudge.audience.reaches(team)) continue;
    for (LiveSession* session : sessions) session->send(message);
    reached += sessions.size();
  }
  if (verbose_) std::cerr << "[backend] \"" << nudge.kind << "\" change to " << reached << " socket(s)\n";
}

void LiveHub::heartbeat() {
  for (auto& [team, sessions] : teams_) {
    for (LiveSession* session : sessions) session->send(heartbeat_);
  }
}

void LiveHub::drop_all() {
  for (auto& [team, sessions] : teams_) {
    for (LiveSession* session : sessions) session->drop();
  }
}

}  // namespace backend
