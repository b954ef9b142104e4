// What backend processes share: live tickets, the teams learned from sign-ins and deliveries,
// and the change messages. One process keeps it in memory (MemoryState); several share it
// through Redis (RedisState). Every callback runs on the executor the state was made with.
#pragma once

#include "nudge.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace backend {

// Whom a live ticket was issued to.
struct Holder {
  std::string user_id;
  std::string team_id;
};

struct TicketLookup {
  std::optional<Holder> holder;  // absent: unknown, used or expired
  bool unavailable = false;      // the shared store could not be asked
};

class SharedState {
 public:
  virtual ~SharedState() = default;

  // Called with every nudge published by any process; set once, before start().
  void on_nudge(std::function<void(const Nudge&)> deliver) { deliver_ = std::move(deliver); }
  virtual void start() = 0;
  virtual void stop() = 0;

  // Keeps a ticket under `key` (a hash of it) for `lifetime`; `done(false)` when it could not.
  virtual void keep_ticket(const std::string& key, const Holder& holder, std::chrono::seconds lifetime,
                           std::function<void(bool kept)> done) = 0;
  // Answers a ticket's holder once: the ticket is gone afterwards.
  virtual void take_ticket(const std::string& key, std::function<void(TicketLookup)> done) = 0;
  virtual void remember_member(const std::string& user_id, const std::string& team_id) = 0;
  // The audience of a webhook delivery (team_book.hpp); nothing when the store could not be asked.
  virtual void route_delivery(const std::string& subscription_id, const std::string& actor_id,
                              std::function<void(std::optional<Audience>)> done) = 0;
  // Sends a nudge to the sockets of every process, this one included.
  virtual void publish(const Nudge& nudge) = 0;

 protected:
  std::function<void(const Nudge&)> deliver_;
};

}  // namespace backend
