// The live sockets of one network thread (LiveThreads), by team, and the messages they are sent:
// "hello" when one opens, "hb" every heartbeat period, "ch" when something of a team changed.
// Used on its thread only; a socket joins once its handshake is done and leaves when destroyed.
#pragma once

#include "nudge.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace backend {

class LiveSession;
using Frame = std::shared_ptr<const std::string>;

class LiveHub {
 public:
  explicit LiveHub(std::chrono::milliseconds heartbeat, bool verbose = false);

  void join(LiveSession& session);
  void leave(LiveSession& session);
  // "ch" to the sockets of the nudge's audience.
  void deliver(const Nudge& nudge);
  // "hb" to every socket.
  void heartbeat();
  void drop_all();

  std::size_t size() const { return count_; }
  std::chrono::milliseconds period() const { return period_; }
  const Frame& hello() const { return hello_; }
  bool verbose() const { return verbose_; }

 private:
  Frame change_frame(const std::string& kind) const;

  std::chrono::milliseconds period_;
  bool verbose_;
  std::unordered_map<std::string, std::unordered_set<LiveSession*>> teams_;
  std::size_t count_ = 0;
  Frame hello_;
  Frame heartbeat_;
  Frame documents_;
  Frame collections_;
};

}  // namespace backend
